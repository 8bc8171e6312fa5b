// Types, the bounds they and generic parameters use, and the generic arguments of a path
// (which hold types by value, so they follow `Type`), as `syntax/parse/type.cpp` and
// `syntax/parse/path.cpp` read them.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "syntax/ast/attr.hpp"
#include "syntax/ast/path.hpp"

namespace morvane::syntax {

// ---- bounds ----------------------------------------------------------------------------

// `for<'a, 'b>` before a bound, a where predicate or a `fn` pointer.
struct BoundLifetimes {
  MORVANE_NODE_MEMBERS(BoundLifetimes);

  Ident for_token{Symbol(), Span()};
  Punct lt{'<', Span()};
  Punctuated<GenericParam> lifetimes;  // lifetime parameters only
  Punct gt{'>', Span()};

  Span span() const { return for_token.span(); }
  void to_tokens(TokenStream& out) const;
};

// `Trait`, `?Sized`, `for<'a> Fn(&'a T)`, `(Trait)`, `~const Trait`.
struct TraitBound {
  MORVANE_NODE_MEMBERS(TraitBound);

  std::optional<DelimSpan> paren;    // a parenthesized bound `(...)`
  std::optional<Punct> tilde;        // `~` of `~const`
  std::optional<Ident> const_token;  // `const` of `~const` or `const`
  std::optional<Punct> question;     // `?` of `?Sized`
  std::optional<BoundLifetimes> lifetimes;
  Path path;

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

struct TypeParamBound {
  MORVANE_NODE_MEMBERS(TypeParamBound);

  enum class Kind : std::uint8_t { Trait, Lifetime, Verbatim };
  Kind kind = Kind::Trait;
  TraitBound trait;      // when `Trait`
  Lifetime lifetime;     // when `Lifetime`
  TokenStream verbatim;  // when `Verbatim`: a bound kept as written, such as `use<'a, T>`

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

using Bounds = Punctuated<TypeParamBound>;  // separated by `+`

// ---- types -----------------------------------------------------------------------------

// The `<T as Trait>` of a qualified path.
struct QSelf {
  Punct lt{'<', Span()};
  Box<Type> ty;
  std::optional<Ident> as_token;
  std::optional<Path> trait_path;  // set exactly when `as_token` is
  Punct gt{'>', Span()};

  Span span() const { return lt.span(); }
  void to_tokens(TokenStream& out) const;
};

// `extern` or `extern "C"`.
struct Abi {
  Ident extern_token{Symbol(), Span()};
  std::optional<Literal> name;

  void to_tokens(TokenStream& out) const;
};

// One parameter of a `fn` pointer type: `u8`, `x: u8`, `_: u8`.
struct BareFnArg {
  Attributes attrs;
  std::optional<std::pair<Ident, Punct>> name;  // identifier or `_`, and `:`
  Box<Type> ty;

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// The `...` of a variadic `fn` pointer, optionally named, with the `,` after it.
struct BareVariadic {
  Attributes attrs;
  std::optional<std::pair<Ident, Punct>> name;
  Punct dots[3] = {Punct('.', Spacing::Joint, Span()), Punct('.', Spacing::Joint, Span()),
                   Punct('.', Spacing::Alone, Span())};
  std::optional<Punct> comma;

  void to_tokens(TokenStream& out) const;
};

// `path! (...)`, `path! [...]` or `path! {...}`.
struct Macro {
  Path path;
  Punct bang{'!', Span()};
  Delimiter delimiter = Delimiter::Parenthesis;
  DelimSpan delim_span;
  TokenStream tokens;

  Span span() const { return path.span(); }
  void to_tokens(TokenStream& out) const;
};

// The payloads of the kinds of `Type`, each with the tokens of its form.

// `T`, `a::B<C>`, `<T as Trait>::Item`.
struct TypePath {
  Box<QSelf> qself;  // the `<T as Trait>` of a qualified path
  Path path;
};

// `&'a mut T`.
struct TypeReference {
  Punct and_token{'&', Span()};
  std::optional<Lifetime> lifetime;
  std::optional<Ident> mut_token;
  Box<Type> elem;
};

// `*const T`, `*mut T`.
struct TypePtr {
  Punct star{'*', Span()};
  Ident const_or_mut{Symbol(), Span()};
  Box<Type> elem;
};

// `[T]`.
struct TypeSlice {
  DelimSpan delim;
  Box<Type> elem;
};

// `[T; N]`.
struct TypeArray {
  DelimSpan delim;
  Box<Type> elem;
  Punct semi{';', Span()};
  Box<Expr> len;
};

// `()`, `(T,)`, `(A, B)`.
struct TypeTuple {
  DelimSpan delim;
  Punctuated<Type> elems;
};

// `for<'a> unsafe extern "C" fn(x: &'a u8, ...) -> R`.
struct TypeBareFn {
  std::optional<BoundLifetimes> for_lifetimes;
  std::optional<Ident> unsafe_token;
  std::optional<Abi> abi;
  Ident fn_token{Symbol(), Span()};
  DelimSpan delim;  // the parameters' group
  Punctuated<BareFnArg> inputs;
  std::optional<BareVariadic> variadic;
  ReturnType output;
};

// `impl Trait + 'a`.
struct TypeImplTrait {
  Ident impl_token{Symbol(), Span()};
  Bounds bounds;
};

// `dyn Trait + Send`, or the same without `dyn`.
struct TypeTraitObject {
  std::optional<Ident> dyn_token;
  Bounds bounds;
};

// `!`.
struct TypeNever {
  Punct bang{'!', Span()};
};

// `_`.
struct TypeInfer {
  Ident underscore{Symbol(), Span()};
};

// `(T)`.
struct TypeParen {
  DelimSpan delim;
  Box<Type> elem;
};

// A type inside a none-delimited group, as a macro's substitution hands it over.
struct TypeGroup {
  DelimSpan delim;
  Box<Type> elem;
};

// A type: one payload per kind, held by pointer (a verbatim type's payload is its tokens), so
// a type is small to move and a default one (an empty verbatim type) allocates nothing; a
// field of a derive input has a type, and each of its generic arguments another. Copies are
// deep. Invariant: the payload is null only for an empty verbatim type (the default, and what
// a move leaves behind). The kinds and their payloads are listed once, in `type_kind.def`;
// what a kind does (its span, its tokens, its walk) is a function of its payload's type.
struct Type {
 public:
  enum class Kind : std::uint8_t {
#define MORVANE_TYPE_KIND(kind, payload) kind,
#include "syntax/ast/type_kind.def"
  };

  Type() = default;
  // A type of the payload's kind. Out of line: the payloads hold nodes (generic parameters,
  // bounds) that are not complete here.
#define MORVANE_TYPE_KIND(kind, payload) Type(payload p);
#define MORVANE_TYPE_VERBATIM_KIND(kind, payload)
#include "syntax/ast/type_kind.def"
  // Makes this an empty path type for a parser to fill, its payload made in its place (no type
  // moved in); the type it was is dropped.
  TypePath& emplace_path() {
    if (payload_) destroy();
    auto* path = new TypePath();
    payload_ = path;
    kind_ = Kind::Path;
    return *path;
  }
  // A type kept as written.
  static Type verbatim(TokenStream tokens) {
    Type t;
    t.payload_ = new TokenStream(std::move(tokens));
    return t;
  }

  Type(const Type& other);
  Type(Type&& other) noexcept
      : kind_(std::exchange(other.kind_, Kind::Verbatim)),
        payload_(std::exchange(other.payload_, nullptr)) {}
  Type& operator=(const Type& other) {
    if (this != &other) *this = Type(other);
    return *this;
  }
  Type& operator=(Type&& other) noexcept {
    if (this != &other) {
      if (payload_) destroy();
      kind_ = std::exchange(other.kind_, Kind::Verbatim);
      payload_ = std::exchange(other.payload_, nullptr);
    }
    return *this;
  }
  ~Type() {
    if (payload_) destroy();
  }

  Kind kind() const { return kind_; }
  // The payload when the type is of kind `T` (`TypePath`, ..., `Macro`, `TokenStream` for a
  // verbatim type), else null.
  template <class T>
  const T* get_if() const {
    if (kind_ != kind_of(static_cast<const T*>(nullptr))) return nullptr;
    if constexpr (std::is_same_v<T, TokenStream>) {
      if (!payload_) return &empty_tokens();
    }
    return static_cast<const T*>(payload_);
  }
  template <class T>
  T* get_if() {
    if (kind_ != kind_of(static_cast<const T*>(nullptr))) return nullptr;
    if constexpr (std::is_same_v<T, TokenStream>) {
      if (!payload_) payload_ = new TokenStream();  // an empty one, made to be changed
    }
    return static_cast<T*>(payload_);
  }
  const TypePath* as_path() const { return get_if<TypePath>(); }
  TypePath* as_path() { return get_if<TypePath>(); }

  Span span() const;
  void to_tokens(TokenStream& out) const;
  TokenStream to_token_stream() const;

 private:
  // The kind whose payload is of the pointed-to type.
#define MORVANE_TYPE_KIND(kind, payload) \
  static constexpr Kind kind_of(const payload*) { return Kind::kind; }
#include "syntax/ast/type_kind.def"
  template <class T>
  const T* as() const {
    return static_cast<const T*>(payload_);
  }
  // `to_tokens` of the kinds other than a path type.
  void other_to_tokens(TokenStream& out) const;
  // Destroys and frees the payload (which is not null); out of line, where every payload is
  // complete.
  void destroy() noexcept;
  static const TokenStream& empty_tokens();

  // A kind and a pointer to its payload rather than a variant of boxes: a type is made, moved
  // and dropped at every step of the parser, and a move is then two words copied (the
  // variant moved and destroyed through out-of-line visits). An empty verbatim type (the
  // default) has no payload and allocates nothing.
  Kind kind_ = Kind::Verbatim;
  void* payload_ = nullptr;
};

// A type is moved whole at every step of the parser and held by every field, argument and
// bound: one pointer and the kind.
static_assert(sizeof(Type) <= 16, "Type should stay a boxed payload and a kind");

// The name, generics and value or bounds of an associated item constraint in `<...>`:
// `Item = T`, `Item<'a> = T`, `N = 3`, `Item: Bound`.
struct AssocArgument {
  Ident ident{Symbol(), Span()};
  Box<AngleBracketedGenericArguments> generics;
  std::optional<Punct> eq;     // `AssocType`, `AssocConst`
  std::optional<Punct> colon;  // `Constraint`
  Bounds bounds;               // `Constraint`
};

// One argument of `<...>` in a path.
struct GenericArgument {
  MORVANE_NODE_MEMBERS(GenericArgument);

  enum class Kind : std::uint8_t {
    Lifetime,    // `lifetime`
    Type,        // `ty`
    Const,       // `expr`: a literal, `-literal` or block
    AssocType,   // `assoc` (with `eq`), `ty`
    AssocConst,  // `assoc` (with `eq`), `expr`
    Constraint,  // `assoc` (with `colon` and `bounds`)
  };
  Kind kind = Kind::Type;
  Lifetime lifetime;
  Type ty;
  Box<Expr> expr;
  Box<AssocArgument> assoc;  // set exactly for the associated kinds

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// `<'a, T, N, Item = u8, Item: Bound>`, optionally with the `::` of a turbofish before it.
// Defined after `GenericArgument`, whose list it holds; the segments that hold it hold it by
// `Box`, so that a segment without arguments, the common one, stays small.
struct AngleBracketedGenericArguments {
  std::optional<Punct2> colon2;
  Punct lt{'<', Span()};
  Punctuated<GenericArgument> args;
  Punct gt{'>', Span()};

  Span span() const { return colon2 ? colon2->span() : lt.span(); }
  void to_tokens(TokenStream& out) const;
};

}  // namespace morvane::syntax
