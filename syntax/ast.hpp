// The syntax tree of the Rust items a derive works on: derive inputs, impl items, generics,
// where clauses, types, paths, attributes, visibility and (declared here, parsed in
// `syntax/parse/expr.cpp`) expressions.
//
// Every node keeps the tokens it was parsed from (keywords as `Ident`s, punctuation as `Punct`s
// with their spacing, groups as their three spans), so `to_tokens` prints it back token for
// token with the original spans, and a node built by hand prints with whatever spans it was
// given. `span()` is the span of the first printed token: the host cannot join spans, so that
// is the span of a node. Nodes are plain values with public members (a `Type`, a generic
// parameter, a where predicate, fields and a derive input give their payloads through
// accessors, as the payload must match the kind); a node that the parser
// never produced is still printable, but only the parser upholds the invariants of
// `Punctuated` (separators between values).
//
// Recursive members are held by `Box` (a nullable owning pointer that copies deeply). Trees are
// only as deep as the parser's nesting limit allows, and a level of the recursive copy, print
// and destroy of a node takes less stack than a level of the parse, so they stay within the
// parser's stack budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "memory/box.hpp"
#include "syntax/cursor.hpp"
#include "syntax/token.hpp"

namespace morvane::syntax {

using memory::Box;

// ---- building blocks -------------------------------------------------------------------

// The special members of a node that holds many others, declared here and defined in
// `syntax/ast.cpp` (the defaults; a copy assignment is a copy, then a move): inline, every file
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

struct Type;
struct Expr;
struct Path;
struct GenericArgument;
struct AngleBracketedGenericArguments;
struct GenericParam;
struct LifetimeParam;
struct TypeParamBound;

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

// ---- attributes ------------------------------------------------------------------------

// `path(tokens)`, `path[tokens]` or `path{tokens}` inside an attribute.
struct MetaList {
  MORVANE_NODE_MEMBERS(MetaList);

  Path path;
  Delimiter delimiter = Delimiter::Parenthesis;
  DelimSpan delim_span;
  TokenStream tokens;  // the group's content as written

  void to_tokens(TokenStream& out) const;
};

// `path = expr` inside an attribute.
struct MetaNameValue {
  MORVANE_NODE_MEMBERS(MetaNameValue);

  Path path;
  Punct eq{'=', Span()};
  Box<Expr> value;

  void to_tokens(TokenStream& out) const;
};

// What an attribute holds between its brackets.
struct Meta {
  MORVANE_NODE_MEMBERS(Meta);

  enum class Kind : std::uint8_t { Path, List, NameValue };
  std::variant<Path, MetaList, MetaNameValue> value;

  Kind kind() const { return static_cast<Kind>(value.index()); }
  const Path& path() const;
  Path& path_mut();
  // Null when the meta is of another kind.
  const MetaList* list() const { return std::get_if<MetaList>(&value); }
  const MetaNameValue* name_value() const { return std::get_if<MetaNameValue>(&value); }

  Span span() const { return path().span(); }
  void to_tokens(TokenStream& out) const;
};

// `#[meta]` (outer) or `#![meta]` (inner). A doc comment reaches us as `#[doc = "..."]`.
struct Attribute {
  MORVANE_NODE_MEMBERS(Attribute);

  enum class Style : std::uint8_t { Outer, Inner };
  Punct pound{'#', Span()};
  std::optional<Punct> bang;  // present for an inner attribute
  DelimSpan bracket;
  Meta meta;

  Style style() const { return bang ? Style::Inner : Style::Outer; }
  const Path& path() const { return meta.path(); }
  Span span() const { return pound.span(); }
  void to_tokens(TokenStream& out) const;
};

// The attributes a node carries.
using Attributes = std::vector<Attribute>;

void attrs_to_tokens(std::span<const Attribute> attrs, TokenStream& out);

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
// a move leaves behind).
struct Type {
 public:
  enum class Kind : std::uint8_t {
    Path,
    Reference,
    Ptr,
    Slice,
    Array,
    Tuple,
    BareFn,
    ImplTrait,
    TraitObject,
    Never,
    Infer,
    Macro,
    Paren,
    Group,
    Verbatim,
  };

  Type() = default;
  // Out of line but for the commonest kind: the other payloads hold nodes (generic parameters,
  // bounds) that are not complete here.
  Type(TypePath p) : kind_(Kind::Path), payload_(new TypePath(std::move(p))) {}
  Type(TypeReference p);
  Type(TypePtr p);
  Type(TypeSlice p);
  Type(TypeArray p);
  Type(TypeTuple p);
  Type(TypeBareFn p);
  Type(TypeImplTrait p);
  Type(TypeTraitObject p);
  Type(TypeNever p);
  Type(TypeInfer p);
  Type(Macro p);
  Type(TypeParen p);
  Type(TypeGroup p);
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
  static constexpr Kind kind_of(const TypePath*) { return Kind::Path; }
  static constexpr Kind kind_of(const TypeReference*) { return Kind::Reference; }
  static constexpr Kind kind_of(const TypePtr*) { return Kind::Ptr; }
  static constexpr Kind kind_of(const TypeSlice*) { return Kind::Slice; }
  static constexpr Kind kind_of(const TypeArray*) { return Kind::Array; }
  static constexpr Kind kind_of(const TypeTuple*) { return Kind::Tuple; }
  static constexpr Kind kind_of(const TypeBareFn*) { return Kind::BareFn; }
  static constexpr Kind kind_of(const TypeImplTrait*) { return Kind::ImplTrait; }
  static constexpr Kind kind_of(const TypeTraitObject*) { return Kind::TraitObject; }
  static constexpr Kind kind_of(const TypeNever*) { return Kind::Never; }
  static constexpr Kind kind_of(const TypeInfer*) { return Kind::Infer; }
  static constexpr Kind kind_of(const Macro*) { return Kind::Macro; }
  static constexpr Kind kind_of(const TypeParen*) { return Kind::Paren; }
  static constexpr Kind kind_of(const TypeGroup*) { return Kind::Group; }
  static constexpr Kind kind_of(const TokenStream*) { return Kind::Verbatim; }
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
// Defined after `GenericArgument`, whose first value it holds inline (most lists have one);
// the segments that hold it hold it by `Box`.
struct AngleBracketedGenericArguments {
  std::optional<Punct2> colon2;
  Punct lt{'<', Span()};
  Punctuated<GenericArgument> args;
  Punct gt{'>', Span()};

  Span span() const { return colon2 ? colon2->span() : lt.span(); }
  void to_tokens(TokenStream& out) const;
};

// ---- expressions -----------------------------------------------------------------------

// The kind of a literal expression.
enum class LitKind : std::uint8_t { Str, ByteStr, CStr, Byte, Char, Int, Float, Bool, Verbatim };

// An expression. The parser keeps the tokens it read in `tokens`, and `to_tokens` prints
// exactly those, so an expression always prints back as written; the structure members say
// what it is for the few places that look inside (discriminants, literal kinds).
struct Expr {
  MORVANE_NODE_MEMBERS(Expr);

  enum class Kind : std::uint8_t {
    Lit,
    Path,
    Unary,
    Binary,
    Cast,
    Call,
    MethodCall,
    Field,
    Index,
    Tuple,
    Array,
    Repeat,
    Block,
    Closure,
    Range,
    Reference,
    Macro,
    Struct,
    Paren,
    Group,
    Try,
    Assign,
    If,
    Match,
    Loop,
    While,
    ForLoop,
    Let,
    Return,
    Break,
    Continue,
    Await,
    Unsafe,
    Async,
    Const,
    Infer,
    Verbatim,
  };
  Kind kind = Kind::Verbatim;
  LitKind lit_kind = LitKind::Verbatim;  // when `Lit`
  std::optional<Literal> lit;            // when `Lit` and not `Bool`
  TokenStream tokens;                    // the expression as written

  // Structure, filled as far as the kind has it: operands in source order (callee and
  // arguments, receiver and arguments, base and index, elements, range ends, ...).
  std::vector<Expr> operands;
  std::string op;               // `Unary`, `Binary`, `Range`, `Reference` (`&`, `&mut`), `Assign`
  Box<Path> path;               // `Path`, `Struct`, `Macro`, `MethodCall`
  Box<Type> ty;                 // `Cast`
  std::optional<Ident> member;  // `Field` (named), `MethodCall`

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// ---- generics --------------------------------------------------------------------------

struct LifetimeParam {
  MORVANE_NODE_MEMBERS(LifetimeParam);

  Attributes attrs;
  Lifetime lifetime;
  std::optional<Punct> colon;
  Punctuated<Lifetime> bounds;  // separated by `+`

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

struct TypeParam {
  MORVANE_NODE_MEMBERS(TypeParam);

  Attributes attrs;
  Ident ident{Symbol(), Span()};
  std::optional<Punct> colon;
  Bounds bounds;
  std::optional<Punct> eq;
  std::optional<Type> default_type;  // set exactly when `eq` is

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

struct ConstParam {
  MORVANE_NODE_MEMBERS(ConstParam);

  Attributes attrs;
  Ident const_token{Symbol(), Span()};
  Ident ident{Symbol(), Span()};
  Punct colon{':', Span()};
  Type ty;
  std::optional<Punct> eq;
  std::optional<Expr> default_value;  // set exactly when `eq` is

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// A generic parameter: a kind and the payload of that kind (the other two stay empty), where
// a `std::variant` would compile its visits and special members for every file that holds one.
struct GenericParam {
  MORVANE_NODE_MEMBERS(GenericParam);
  GenericParam(LifetimeParam p);
  GenericParam(TypeParam p);
  GenericParam(ConstParam p);

  enum class Kind : std::uint8_t { Lifetime, Type, Const };

  Kind kind() const { return kind_; }
  // Null when the parameter is of another kind.
  const LifetimeParam* as_lifetime() const {
    return kind_ == Kind::Lifetime ? &lifetime_ : nullptr;
  }
  const TypeParam* as_type() const { return kind_ == Kind::Type ? &type_ : nullptr; }
  const ConstParam* as_const() const { return kind_ == Kind::Const ? &const_ : nullptr; }
  LifetimeParam* as_lifetime() { return kind_ == Kind::Lifetime ? &lifetime_ : nullptr; }
  TypeParam* as_type() { return kind_ == Kind::Type ? &type_ : nullptr; }
  ConstParam* as_const() { return kind_ == Kind::Const ? &const_ : nullptr; }

  // The parameter's name: a lifetime's identifier (without `'`), or the type or const
  // parameter's identifier.
  const Ident& ident() const;
  Ident& ident_mut();
  const Attributes& attrs() const;

  Span span() const;
  // As written: attributes, name, bounds and default.
  void to_tokens(TokenStream& out) const;
  // As an impl header needs it: the default dropped (`T: Copy`, `const N: usize`).
  void to_impl_tokens(TokenStream& out) const;

 private:
  Kind kind_ = Kind::Lifetime;
  LifetimeParam lifetime_;
  TypeParam type_;
  ConstParam const_;
};

// `T: Clone + 'a`, `for<'a> F: Fn(&'a u8)`, `[u8; N]: Sized`.
struct PredicateType {
  MORVANE_NODE_MEMBERS(PredicateType);

  std::optional<BoundLifetimes> lifetimes;
  Type bounded_ty;
  Punct colon{':', Span()};
  Bounds bounds;

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// `'a: 'b + 'c`.
struct PredicateLifetime {
  MORVANE_NODE_MEMBERS(PredicateLifetime);

  Lifetime lifetime;
  Punct colon{':', Span()};
  Punctuated<Lifetime> bounds;

  Span span() const { return lifetime.span(); }
  void to_tokens(TokenStream& out) const;
};

// A where predicate: a kind and the payload of that kind, as `GenericParam` holds its own.
struct WherePredicate {
  MORVANE_NODE_MEMBERS(WherePredicate);
  WherePredicate(PredicateType p);
  WherePredicate(PredicateLifetime p);

  enum class Kind : std::uint8_t { Type, Lifetime };

  Kind kind() const { return kind_; }
  const PredicateType* as_type() const { return kind_ == Kind::Type ? &type_ : nullptr; }
  const PredicateLifetime* as_lifetime() const {
    return kind_ == Kind::Lifetime ? &lifetime_ : nullptr;
  }
  PredicateType* as_type() { return kind_ == Kind::Type ? &type_ : nullptr; }
  PredicateLifetime* as_lifetime() { return kind_ == Kind::Lifetime ? &lifetime_ : nullptr; }

  Span span() const;
  void to_tokens(TokenStream& out) const;

 private:
  Kind kind_ = Kind::Type;
  PredicateType type_;
  PredicateLifetime lifetime_;
};

struct WhereClause {
  Ident where_token{Symbol(), Span()};
  Punctuated<WherePredicate> predicates;

  Span span() const { return where_token.span(); }
  // `where` and the predicates as written (a where clause is printed even when empty).
  void to_tokens(TokenStream& out) const;
};

// The `<...>` after an item's name, and the item's where clause.
struct Generics {
  MORVANE_NODE_MEMBERS(Generics);

  std::optional<Punct> lt;
  Punctuated<GenericParam> params;
  std::optional<Punct> gt;
  std::optional<WhereClause> where_clause;

  bool empty() const { return params.empty(); }
  Span span() const;
  // `<params>` as written, or nothing without `<`; the where clause is not printed (it has
  // its own place after the item's fields or before its body).
  void to_tokens(TokenStream& out) const;

  // The parameters for an impl header: nothing without parameters; otherwise `<`, the
  // lifetime parameters, then the type and const parameters, each in its order, without
  // defaults, `,` between, `>`. Written `<`, `>` and `,` have the call-site span.
  void impl_generics_to_tokens(TokenStream& out) const;
  // The parameters as arguments of the item's type: `<'a, T, N>`, lifetimes first.
  void type_generics_to_tokens(TokenStream& out) const;
  // `where` and the predicates, or nothing when there is no predicate.
  void where_clause_to_tokens(TokenStream& out) const;
};

// Calls `f` on every identifier inside `generics`: parameter names, lifetimes' identifiers,
// attributes (paths and tokens), bounds, defaults, types, expressions and the where clause,
// including the identifiers inside token streams kept as written (macro and attribute
// arguments, expressions). Keywords of the syntax (`where`, `const`, `for`, `dyn`, `as`,
// `mut`, ...) are not visited.
//
// `f` is any callable that takes an `Ident&`; the walk refers to it (as a pointer to it and a
// function that calls it) for the length of the call and keeps nothing.
class IdentVisitor {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, IdentVisitor>) IdentVisitor(F&& f)
      : callable_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* callable, Ident& ident) {
          (*static_cast<std::remove_reference_t<F>*>(callable))(ident);
        }) {}
  void operator()(Ident& ident) const { call_(callable_, ident); }

 private:
  void* callable_;
  void (*call_)(void* callable, Ident& ident);
};
void for_each_ident_mut(Generics& generics, IdentVisitor f);
void for_each_ident_mut(Type& ty, IdentVisitor f);
void for_each_ident_mut(TokenStream& tokens, IdentVisitor f);

// ---- items -----------------------------------------------------------------------------

struct Visibility {
  MORVANE_ITEM_NODE_MEMBERS(Visibility);

  enum class Kind : std::uint8_t { Inherited, Public, Restricted };
  Kind kind = Kind::Inherited;
  std::optional<Ident> pub_token;
  std::optional<DelimSpan> paren;  // `pub(...)`
  std::optional<Ident> in_token;   // `pub(in path)`
  Path path;                       // `crate`, `self`, `super`, or the path after `in`

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

struct Field {
  MORVANE_ITEM_NODE_MEMBERS(Field);

  Attributes attrs;
  Visibility vis;
  std::optional<Ident> ident;  // absent in a tuple struct or variant
  std::optional<Punct> colon;  // set exactly when `ident` is
  Type ty;

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

struct FieldsNamed {
  MORVANE_ITEM_NODE_MEMBERS(FieldsNamed);

  DelimSpan brace;
  Punctuated<Field> named;

  void to_tokens(TokenStream& out) const;
};

struct FieldsUnnamed {
  MORVANE_ITEM_NODE_MEMBERS(FieldsUnnamed);

  DelimSpan paren;
  Punctuated<Field> unnamed;

  void to_tokens(TokenStream& out) const;
};

// The fields of a struct or variant: a kind and the list of that kind (the other one stays
// empty).
struct Fields {
  MORVANE_ITEM_NODE_MEMBERS(Fields);

  enum class Kind : std::uint8_t { Named, Unnamed, Unit };

  Kind kind() const { return kind_; }
  const FieldsNamed* named() const { return kind_ == Kind::Named ? &named_ : nullptr; }
  const FieldsUnnamed* unnamed() const { return kind_ == Kind::Unnamed ? &unnamed_ : nullptr; }
  FieldsNamed* named() { return kind_ == Kind::Named ? &named_ : nullptr; }
  FieldsUnnamed* unnamed() { return kind_ == Kind::Unnamed ? &unnamed_ : nullptr; }
  // Makes these empty fields of that kind, for a parser to fill.
  FieldsNamed& emplace_named();
  FieldsUnnamed& emplace_unnamed();
  // The fields of either list; null for unit fields.
  const Punctuated<Field>* list() const;

  std::size_t size() const { return list() ? list()->size() : 0; }
  // The group of the fields as written; nothing for unit fields.
  void to_tokens(TokenStream& out) const;

 private:
  Kind kind_ = Kind::Unit;
  FieldsNamed named_;
  FieldsUnnamed unnamed_;
};

struct Variant {
  MORVANE_ITEM_NODE_MEMBERS(Variant);

  Attributes attrs;
  Ident ident{Symbol(), Span()};
  Fields fields;
  std::optional<Punct> eq;
  std::optional<Expr> discriminant;  // set exactly when `eq` is

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

struct DataStruct {
  MORVANE_ITEM_NODE_MEMBERS(DataStruct);

  Ident struct_token{Symbol(), Span()};
  Fields fields;
  std::optional<Punct> semi;
};

struct DataEnum {
  MORVANE_ITEM_NODE_MEMBERS(DataEnum);

  Ident enum_token{Symbol(), Span()};
  DelimSpan brace;
  Punctuated<Variant> variants;
};

struct DataUnion {
  MORVANE_ITEM_NODE_MEMBERS(DataUnion);

  Ident union_token{Symbol(), Span()};
  FieldsNamed fields;
};

// A struct, enum or union as a derive receives it. Its data is a kind and the payload of that
// kind (the other two stay empty).
struct DeriveInput {
  MORVANE_ITEM_NODE_MEMBERS(DeriveInput);

  enum class Kind : std::uint8_t { Struct, Enum, Union };
  Attributes attrs;
  Visibility vis;
  Ident ident{Symbol(), Span()};
  Generics generics;

  Kind kind() const { return kind_; }
  const DataStruct* as_struct() const { return kind_ == Kind::Struct ? &struct_ : nullptr; }
  const DataEnum* as_enum() const { return kind_ == Kind::Enum ? &enum_ : nullptr; }
  const DataUnion* as_union() const { return kind_ == Kind::Union ? &union_ : nullptr; }
  DataStruct* as_struct() { return kind_ == Kind::Struct ? &struct_ : nullptr; }
  DataEnum* as_enum() { return kind_ == Kind::Enum ? &enum_ : nullptr; }
  DataUnion* as_union() { return kind_ == Kind::Union ? &union_ : nullptr; }
  // Makes this item an enum or a union with empty data, for a parser to fill (a default item
  // is a struct).
  DataEnum& emplace_enum();
  DataUnion& emplace_union();

  Span span() const;
  // The whole item as written, the where clause at its place (before the fields of a
  // struct with named fields, an enum or a union; after the fields of a tuple struct).
  void to_tokens(TokenStream& out) const;

 private:
  // Empties the data of every kind, before one is made.
  void clear_data();

  Kind kind_ = Kind::Struct;
  DataStruct struct_;
  DataEnum enum_;
  DataUnion union_;
};

// `impl<...> Trait<...> for Type where ... { ... }`, with `unsafe` and `!`. The body's
// items are kept as tokens.
struct ItemImpl {
  MORVANE_ITEM_NODE_MEMBERS(ItemImpl);

  Attributes attrs;
  std::optional<Ident> default_token;
  std::optional<Ident> unsafe_token;
  Ident impl_token{Symbol(), Span()};
  Generics generics;          // with the where clause, printed after the self type
  std::optional<Punct> bang;  // `impl !Trait for T`
  std::optional<Path> trait_path;
  std::optional<Ident> for_token;  // set exactly when `trait_path` is
  Type self_ty;
  DelimSpan brace;
  TokenStream body;

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// Any node as a new stream.
template <class T>
TokenStream to_token_stream(const T& node) {
  TokenStream out;
  node.to_tokens(out);
  return out;
}

}  // namespace morvane::syntax
