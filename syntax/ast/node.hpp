// The building blocks of the syntax tree: the special members every node declares, operators
// of two characters, punctuated lists, lifetimes, and the declarations the areas of the tree
// (`path.hpp`, `attr.hpp`, `type.hpp`, `expr.hpp`, `generics.hpp`, `item.hpp`) refer to
// before they are complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "memory/box.hpp"
#include "syntax/cursor.hpp"
#include "syntax/token.hpp"

namespace morvane::syntax {

using memory::Box;

// ---- building blocks -------------------------------------------------------------------

// The special members of a node that holds many others, declared here and defined in the
// source of its area (the defaults; a copy assignment is a copy, then a move): inline, every file
// that moves, copies or drops such a node would compile the whole expansion over the nodes
// below it once more.
#define MORVANE_NODE_MEMBERS(T) \
  T();                          \
  T(const T&);                  \
  T(T&&) noexcept;              \
  T& operator=(const T&);       \
  T& operator=(T&&) noexcept;   \
  ~T()
// The same for the nodes of an item (visibility, fields, variants, data, derive inputs, impl
// items), which are moved and never copied: their copies are deleted, so nothing compiles a
// copy of a whole item.
#define MORVANE_ITEM_NODE_MEMBERS(T) \
  T();                               \
  T(const T&) = delete;              \
  T(T&&) noexcept;                   \
  T& operator=(const T&) = delete;   \
  T& operator=(T&&) noexcept;        \
  ~T()

// Their definitions, for the source that defines a node's members.
#define MORVANE_DEFAULT_NODE_MEMBERS(T)    \
  T::T() = default;                        \
  T::T(const T&) = default;                \
  T::T(T&&) noexcept = default;            \
  T& T::operator=(const T& other) {        \
    if (this != &other) *this = T(other);  \
    return *this;                          \
  }                                        \
  T& T::operator=(T&&) noexcept = default; \
  T::~T() = default
#define MORVANE_DEFAULT_ITEM_NODE_MEMBERS(T) \
  T::T() = default;                          \
  T::T(T&&) noexcept = default;              \
  T& T::operator=(T&&) noexcept = default;   \
  T::~T() = default

// Two punctuation characters read as one operator, such as `::` or `->` (the first joint).
struct Punct2 {
  Punct first{':', Spacing::Joint, Span()};
  Punct second{':', Spacing::Alone, Span()};

  // A new operator, both characters at `span`.
  static Punct2 make(char a, char b, Span span = Span::call_site()) {
    return {Punct(a, Spacing::Joint, span), Punct(b, Spacing::Alone, span)};
  }
  Span span() const { return first.span(); }
  void to_tokens(TokenStream& out) const;
};

void append(TokenStream& out, const Punct& p);
void append(TokenStream& out, const Ident& i);
void append(TokenStream& out, const Punct2& p);

// Values separated by punctuation: `a, b, c` or `a + b +`. The separators are kept with their
// spans. Invariant: `puncts().size()` is `size()` or `size() - 1`; equal means a trailing
// separator.
template <class T, class P = Punct>
class Punctuated {
 public:
  Punctuated() = default;
  Punctuated(const Punctuated&) = default;
  Punctuated(Punctuated&&) noexcept = default;
  // A copy, then a move: the vectors' own copy assignment would compile the values' copy
  // assignment too, which nothing else needs.
  Punctuated& operator=(const Punctuated& other) {
    if (this != &other) *this = Punctuated(other);
    return *this;
  }
  Punctuated& operator=(Punctuated&&) noexcept = default;
  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }
  auto begin() { return values_.begin(); }
  auto end() { return values_.end(); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }
  T& front() { return values_[0]; }
  const T& front() const { return values_[0]; }
  T& back() { return values_[values_.size() - 1]; }
  const T& back() const { return values_[values_.size() - 1]; }

  std::span<const T> values() const { return {values_.data(), values_.size()}; }
  std::span<T> values_mut() { return {values_.data(), values_.size()}; }
  std::span<const P> puncts() const { return {puncts_.data(), puncts_.size()}; }
  // The separator after value `i`, if there is one.
  const P* punct_after(std::size_t i) const { return i < puncts_.size() ? &puncts_[i] : nullptr; }

  bool trailing_punct() const { return !values_.empty() && puncts_.size() == values_.size(); }
  bool empty_or_trailing() const { return values_.empty() || trailing_punct(); }

  // Appends a value; the previous value must already be followed by a separator.
  void push_value(T value) { values_.emplace_back(std::move(value)); }
  // The same with a default value, returned for a parser to fill in place.
  T& emplace_value() { return values_.emplace_back(); }
  // Appends a separator after the last value.
  void push_punct(P punct) { puncts_.emplace_back(std::move(punct)); }
  // Appends a value, first adding `separator` after the previous value when it has none.
  void push(T value, P separator) {
    if (!values_.empty() && puncts_.size() < values_.size())
      puncts_.emplace_back(std::move(separator));
    values_.emplace_back(std::move(value));
  }
  void clear() {
    values_.clear();
    puncts_.clear();
  }

  // Values and separators in order. `T` must have `to_tokens(TokenStream&) const`.
  void to_tokens(TokenStream& out) const {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      values_[i].to_tokens(out);
      if (i < puncts_.size()) append(out, puncts_[i]);
    }
  }

 private:
  std::vector<T> values_;
  std::vector<P> puncts_;
};

// `'a`: the joint `'` and the identifier, as the host's tokens spell a lifetime.
struct Lifetime {
  Punct apostrophe{'\'', Spacing::Joint, Span()};
  Ident ident{Symbol(), Span()};

  // A new lifetime `'name` at `span`.
  static Lifetime make(std::string_view name, Span span = Span::call_site());
  Span span() const { return apostrophe.span(); }
  void to_tokens(TokenStream& out) const;
  // Same name (spans not compared).
  friend bool operator==(const Lifetime& a, const Lifetime& b) { return a.ident == b.ident; }
};

// The leaves of the tree are plain records of tokens, with no special members of their own: a
// node that holds them (or optionals of them) copies and drops them as bytes.
static_assert(std::is_trivially_copyable_v<Punct2> && std::is_trivially_copyable_v<Lifetime>,
              "a leaf of the syntax tree should stay a plain record");

struct Type;
struct Expr;
struct Path;
struct GenericArgument;
struct AngleBracketedGenericArguments;
struct GenericParam;
struct LifetimeParam;
struct TypeParamBound;

// Any node as a new stream.
template <class T>
TokenStream to_token_stream(const T& node) {
  TokenStream out;
  node.to_tokens(out);
  return out;
}

}  // namespace morvane::syntax
