// Paths: `a::b<T>::c`, `::a::b`, `Self`, with their segments' arguments. The generic
// arguments inside `<...>` hold types by value and are declared after `Type`, in `type.hpp`.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "syntax/ast/node.hpp"

namespace morvane::syntax {

// ---- paths -----------------------------------------------------------------------------

// `-> Type`, or nothing (`Default`).
struct ReturnType {
  std::optional<Punct2> arrow;  // absent: default return type
  Box<Type> ty;                 // set exactly when `arrow` is

  bool is_default() const { return !arrow.has_value(); }
  void to_tokens(TokenStream& out) const;
};

// `(A, B) -> C` of the `Fn` traits.
struct ParenthesizedGenericArguments {
  DelimSpan paren;
  Punctuated<Type> inputs;
  ReturnType output;

  Span span() const { return paren.open; }
  void to_tokens(TokenStream& out) const;
};

// The arguments of a path segment. The payloads are boxed: most segments have none, and a
// segment is moved several times while a path is read.
struct PathArguments {
  MORVANE_NODE_MEMBERS(PathArguments);

  enum class Kind : std::uint8_t { None, AngleBracketed, Parenthesized };
  Kind kind = Kind::None;
  Box<AngleBracketedGenericArguments> angle_bracketed;  // set exactly when `AngleBracketed`
  Box<ParenthesizedGenericArguments> parenthesized;     // set exactly when `Parenthesized`

  bool is_none() const { return kind == Kind::None; }
  void to_tokens(TokenStream& out) const;
};

struct PathSegment {
  Ident ident{Symbol(), Span()};
  PathArguments arguments;

  Span span() const { return ident.span(); }
  void to_tokens(TokenStream& out) const;
};

// `a::b<T>::c`, `::a::b`, `Self`, `crate::x`, with every `::` kept.
struct Path {
  MORVANE_NODE_MEMBERS(Path);

  std::optional<Punct2> leading_colon;
  Punctuated<PathSegment, Punct2> segments;

  // A path of identifier segments, all at `span`, such as `make({"core", "fmt"}, true)`
  // for `::core::fmt`.
  static Path make(std::initializer_list<std::string_view> segments, bool leading_colon = false,
                   Span span = Span::call_site());
  static Path from_ident(Ident ident);

  Span span() const;
  void to_tokens(TokenStream& out) const;
  TokenStream to_token_stream() const;

  // A path of one segment without arguments and without leading `::`: that segment's ident.
  const Ident* get_ident() const;
  bool is_ident(std::string_view text) const;

  // Same leading `::` and the same segment identifiers in order (arguments and spans are not
  // compared): how attribute paths are matched.
  friend bool operator==(const Path& a, const Path& b);
};

}  // namespace morvane::syntax
