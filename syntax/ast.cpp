// Printing syntax nodes back to tokens, their spans, and the identifier walk over generics.
//
// Printing follows the grammar in source order and writes the stored tokens, so a parsed node
// prints exactly the tokens it was read from (groups rebuilt from their stored spans). The few
// tokens a printer writes itself (the `<`, `,`, `>` of impl generics and type arguments, the
// `where` of a where clause made by a caller) carry the call-site span.
#include "syntax/ast.hpp"

namespace morvane::syntax {

// Copy assignment builds a complete copy first and then moves it in. A copy that throws leaves the
// target as it was, and `other` may be a node inside `*this`, because it is read in full before
// the old contents go. The class must declare all six members for an expansion to compile. The
// last line has no semicolon; each use supplies it.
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
// The variant for nodes without copy operations here. Since a declared move suppresses the
// implicit copies, such a node can only be moved unless its class says otherwise.
#define MORVANE_DEFAULT_ITEM_NODE_MEMBERS(T) \
  T::T() = default;                          \
  T::T(T&&) noexcept = default;              \
  T& T::operator=(T&&) noexcept = default;   \
  T::~T() = default

// `Type` is not in this list: it owns an untyped payload, so its copy constructor and cleanup are
// written by hand further down.
MORVANE_DEFAULT_NODE_MEMBERS(PathArguments);
MORVANE_DEFAULT_NODE_MEMBERS(Path);
MORVANE_DEFAULT_NODE_MEMBERS(MetaList);
MORVANE_DEFAULT_NODE_MEMBERS(MetaNameValue);
MORVANE_DEFAULT_NODE_MEMBERS(Meta);
MORVANE_DEFAULT_NODE_MEMBERS(Attribute);
MORVANE_DEFAULT_NODE_MEMBERS(BoundLifetimes);
MORVANE_DEFAULT_NODE_MEMBERS(TraitBound);
MORVANE_DEFAULT_NODE_MEMBERS(TypeParamBound);
MORVANE_DEFAULT_NODE_MEMBERS(GenericArgument);
MORVANE_DEFAULT_NODE_MEMBERS(Expr);
MORVANE_DEFAULT_NODE_MEMBERS(LifetimeParam);
MORVANE_DEFAULT_NODE_MEMBERS(TypeParam);
MORVANE_DEFAULT_NODE_MEMBERS(ConstParam);
MORVANE_DEFAULT_NODE_MEMBERS(GenericParam);
MORVANE_DEFAULT_NODE_MEMBERS(PredicateType);
MORVANE_DEFAULT_NODE_MEMBERS(PredicateLifetime);
MORVANE_DEFAULT_NODE_MEMBERS(WherePredicate);
MORVANE_DEFAULT_NODE_MEMBERS(Generics);
// From here on the nodes get moves only. `Fields::emplace_named` and `DeriveInput::clear_data`
// depend on the move assignment, since they reset a node by assigning a fresh temporary.
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(Visibility);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(Field);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(FieldsNamed);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(FieldsUnnamed);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(Fields);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(Variant);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(DataStruct);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(DataEnum);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(DataUnion);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(DeriveInput);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(ItemImpl);

#undef MORVANE_DEFAULT_NODE_MEMBERS
#undef MORVANE_DEFAULT_ITEM_NODE_MEMBERS

// These overloads are what `opt` calls, so the type of the optional decides whether one token or
// two are written. A new kind of optional token needs its own overload here.
void append(TokenStream& out, const Punct& p) { out.push_back(p); }
void append(TokenStream& out, const Ident& i) { out.push_back(i); }
void append(TokenStream& out, const Punct2& p) { p.to_tokens(out); }

// The operator goes out as two separate tokens, so `::` adds two entries to the stream, not one.
void Punct2::to_tokens(TokenStream& out) const {
  out.push_back(first);
  out.push_back(second);
}

namespace {

template <class T>
void opt(TokenStream& out, const std::optional<T>& v) {
  // An absent token writes nothing, which lets the printers list optional parts in grammar order
  // without testing each one.
  if (v) append(out, *v);
}

// A group with the stored spans around what `fill` prints.
template <class F>
void group(TokenStream& out, Delimiter d, const DelimSpan& span, F&& fill) {
  // The contents are collected in a stream of their own, because a group is a single token that
  // holds its contents. `out` grows by one token however much `fill` writes.
  TokenStream inner;
  fill(inner);
  out.push_back(span.make(d, std::move(inner)));
}

}  // namespace

// `name` comes without the apostrophe: `make("a", span)` gives the two tokens `'` and `a`. The
// apostrophe is `Joint`, which is how a procedural macro's token stream marks it as attached to
// the identifier that follows.
Lifetime Lifetime::make(std::string_view name, Span span) {
  return {Punct('\'', Spacing::Joint, span), Ident(name, span)};
}

void Lifetime::to_tokens(TokenStream& out) const {
  out.push_back(apostrophe);
  out.push_back(ident);
}

// ---- paths ----

void ReturnType::to_tokens(TokenStream& out) const {
  // The arrow decides: without it nothing is printed, even if a type is stored.
  if (!arrow) return;
  arrow->to_tokens(out);
  if (ty) ty->to_tokens(out);
}

// For `Fn(A, B) -> C` the inputs go inside the parentheses and the output follows the group, as a
// sibling of it.
void ParenthesizedGenericArguments::to_tokens(TokenStream& out) const {
  group(out, Delimiter::Parenthesis, paren, [&](TokenStream& in) { inputs.to_tokens(in); });
  output.to_tokens(out);
}

// Only the member named by `kind` is looked at, and a null pointer there prints nothing, like
// `None`.
void PathArguments::to_tokens(TokenStream& out) const {
  switch (kind) {
    case Kind::None:
      break;
    case Kind::AngleBracketed:
      if (angle_bracketed) angle_bracketed->to_tokens(out);
      break;
    case Kind::Parenthesized:
      if (parenthesized) parenthesized->to_tokens(out);
      break;
  }
}

void PathSegment::to_tokens(TokenStream& out) const {
  out.push_back(ident);
  arguments.to_tokens(out);
}

// Every token made here carries the same `span`, and the segments get no generic arguments. An
// empty list without a leading colon gives an empty path, for which `span()` answers the call
// site.
Path Path::make(std::initializer_list<std::string_view> segments, bool leading_colon, Span span) {
  Path p;
  if (leading_colon) p.leading_colon = Punct2::make(':', ':', span);
  for (std::string_view s : segments)
    p.segments.push(PathSegment{Ident(s, span), {}}, Punct2::make(':', ':', span));
  return p;
}

// The result has one segment, no leading colon and no arguments, which is exactly the shape
// `get_ident` accepts.
Path Path::from_ident(Ident ident) {
  Path p;
  p.segments.push_value(PathSegment{ident, {}});
  return p;
}

// The span is that of the first token, not of the whole path. An empty path has no token to point
// at and falls back to the call site.
Span Path::span() const {
  if (leading_colon) return leading_colon->span();
  if (!segments.empty()) return segments.front().span();
  return Span::call_site();
}

namespace {

// Writes paths straight into a stream. A segment's parenthesized arguments, and a generic
// argument other than a path type, are written the general way. The tokens and their order
// are those of the nodes' own `to_tokens`.
class PathWriter {
 public:
  explicit PathWriter(TokenStream& out) : out_(out) {}

  // `path` and `args` call each other for nested generics: in `Vec<Option<T>>` the path writes
  // `Vec`, `args` writes `<` and returns to `path` for `Option`, and so on inward. The recursion
  // depth is therefore the nesting depth of the source.
  void path(const Path& path) {
    if (path.leading_colon) put(*path.leading_colon);
    const std::size_t n = path.segments.size();
    for (std::size_t i = 0; i < n; ++i) {
      const PathSegment& segment = path.segments[i];
      put(segment.ident);
      switch (segment.arguments.kind) {
        case PathArguments::Kind::None:
          break;
        case PathArguments::Kind::AngleBracketed:
          // With a null pointer the segment prints as its bare identifier, the same result as in
          // `PathArguments::to_tokens`. The two must stay in step.
          if (segment.arguments.angle_bracketed) args(*segment.arguments.angle_bracketed);
          break;
        case PathArguments::Kind::Parenthesized:
          general(segment.arguments);
          break;
      }
      // A separator is written only where one is stored after this position, so none is invented
      // after the last segment.
      if (const Punct2* sep = path.segments.punct_after(i)) put(*sep);
    }
  }

  void args(const AngleBracketedGenericArguments& args) {
    // The optional `::` before `<`, as in `collect::<T>`, belongs to the arguments and not to the
    // separators between segments.
    if (args.colon2) put(*args.colon2);
    put(args.lt);
    const std::size_t n = args.args.size();
    for (std::size_t i = 0; i < n; ++i) {
      const GenericArgument& arg = args.args[i];
      // `as_path` is consulted only for a `Type` argument. Other kinds leave `p` null and take the
      // general way below.
      const TypePath* p = arg.kind == GenericArgument::Kind::Type ? arg.ty.as_path() : nullptr;
      // A qualified path must not take the short way: for `<T as Iterator>::Item`, writing
      // `p->path` alone would lose the part in angle brackets.
      if (p && !p->qself) {
        path(p->path);
      } else {
        general(arg);
      }
      // Stored commas are printed as they stand, so a trailing comma in `Foo<A, B,>` is kept.
      if (const Punct* sep = args.args.punct_after(i)) put(*sep);
    }
    put(args.gt);
  }

 private:
  template <class Leaf>
  void put(const Leaf& leaf) {
    out_.push_back(leaf);
  }
  // Overload resolution prefers this non-template function for a `Punct2`, which has to be split
  // into its two tokens. The template above would try to push it as a single leaf.
  void put(const Punct2& op) {
    put(op.first);
    put(op.second);
  }
  template <class Node>
  void general(const Node& node) {
    node.to_tokens(out_);
  }

  TokenStream& out_;
};

}  // namespace

// This and the next function are the entry points into `PathWriter`. The writer holds just a
// reference to `out`, so a temporary per call costs no allocation and the stream must outlive it.
void Path::to_tokens(TokenStream& out) const { PathWriter(out).path(*this); }

void AngleBracketedGenericArguments::to_tokens(TokenStream& out) const {
  PathWriter(out).args(*this);
}

// The qualified name is needed: an unqualified `to_token_stream` would find this member first and
// not the free function.
TokenStream Path::to_token_stream() const { return syntax::to_token_stream(*this); }

// Answers for `serde` but returns null for `::serde`, `a::b` and `Vec<T>`. The pointer leads into
// this path's first segment and is valid only as long as that segment is.
const Ident* Path::get_ident() const {
  if (leading_colon || segments.size() != 1 || !segments.front().arguments.is_none())
    return nullptr;
  return &segments.front().ident;
}

bool Path::is_ident(std::string_view text) const {
  const Ident* i = get_ident();
  // A raw identifier does not match whatever its text, so `r#type` is not taken for `type`.
  return i && !i->is_raw() && i->text() == text;
}

// Two paths are equal when both or neither start with `::` and their identifiers agree one by one.
// Generic arguments do not take part: `Vec<u8>` equals `Vec<u16>` here, so compare the arguments
// separately where they matter.
bool operator==(const Path& a, const Path& b) {
  if (a.leading_colon.has_value() != b.leading_colon.has_value()) return false;
  if (a.segments.size() != b.segments.size()) return false;
  for (std::size_t i = 0; i < a.segments.size(); ++i)
    if (!(a.segments[i].ident == b.segments[i].ident)) return false;
  return true;
}

// ---- attributes ----

void MetaList::to_tokens(TokenStream& out) const {
  path.to_tokens(out);
  // The delimiter is stored with the node because a list attribute may use any of the three
  // bracket kinds: `a(x)`, `a[x]` and `a{x}` each print as they were written.
  out.push_back(delim_span.make(delimiter, tokens));
}

void MetaNameValue::to_tokens(TokenStream& out) const {
  path.to_tokens(out);
  out.push_back(eq);
  // A null value leaves just the path and the `=`.
  if (value) value->to_tokens(out);
}

const Path& Meta::path() const {
  if (const MetaList* l = list()) return l->path;
  if (const MetaNameValue* nv = name_value()) return nv->path;
  // Reached only when the value is neither a list nor a name-value pair, which leaves the bare
  // path. The dereference relies on that: another alternative in the variant would need its own
  // branch above, and in `to_tokens` as well.
  return *std::get_if<Path>(&value);
}

// Casting the const away is allowed because this member is called on a non-const `Meta`. It keeps
// the choice of alternative in one place.
Path& Meta::path_mut() { return const_cast<Path&>(static_cast<const Meta*>(this)->path()); }

void Meta::to_tokens(TokenStream& out) const {
  if (const MetaList* l = list()) {
    l->to_tokens(out);
  } else if (const MetaNameValue* nv = name_value()) {
    nv->to_tokens(out);
  } else {
    std::get_if<Path>(&value)->to_tokens(out);
  }
}

// `#[x]` and `#![x]` differ only in the optional `!`. The brackets and everything in them form one
// group token.
void Attribute::to_tokens(TokenStream& out) const {
  out.push_back(pound);
  opt(out, bang);
  group(out, Delimiter::Bracket, bracket, [&](TokenStream& in) { meta.to_tokens(in); });
}

void attrs_to_tokens(std::span<const Attribute> attrs, TokenStream& out) {
  for (const Attribute& a : attrs) a.to_tokens(out);
}

// ---- bounds ----

void BoundLifetimes::to_tokens(TokenStream& out) const {
  out.push_back(for_token);
  out.push_back(lt);
  lifetimes.to_tokens(out);
  out.push_back(gt);
}

// The tests follow the order in which `to_tokens` writes, so the first part present is also the
// first token printed. A change of order in one function needs the same change in the other.
Span TraitBound::span() const {
  if (paren) return paren->open;
  if (tilde) return tilde->span();
  if (const_token) return const_token->span();
  if (question) return question->span();
  if (lifetimes) return lifetimes->span();
  return path.span();
}

void TraitBound::to_tokens(TokenStream& out) const {
  // Shared by both forms, so that `(?Sized)` and `?Sized` print the same tokens and differ only in
  // the group around them.
  auto body = [&](TokenStream& o) {
    opt(o, tilde);
    opt(o, const_token);
    opt(o, question);
    if (lifetimes) lifetimes->to_tokens(o);
    path.to_tokens(o);
  };
  if (paren) {
    group(out, Delimiter::Parenthesis, *paren, body);
  } else {
    body(out);
  }
}

Span TypeParamBound::span() const {
  switch (kind) {
    case Kind::Trait:
      return trait.span();
    case Kind::Lifetime:
      return lifetime.span();
    case Kind::Verbatim:
      return verbatim.empty() ? Span::call_site() : verbatim.front().span();
  }
  // Every enumerator returns inside the switch. This line covers a `kind` outside the enumeration
  // and gives every path a return value.
  return Span::call_site();
}

void TypeParamBound::to_tokens(TokenStream& out) const {
  switch (kind) {
    case Kind::Trait:
      trait.to_tokens(out);
      break;
    case Kind::Lifetime:
      lifetime.to_tokens(out);
      break;
    case Kind::Verbatim:
      out.extend(verbatim);
      break;
  }
}

// ---- types ----

void QSelf::to_tokens(TokenStream& out) const {
  out.push_back(lt);
  if (ty) ty->to_tokens(out);
  // The trait is printed only together with `as`: `<T as Trait>` when both are present, `<T>` when
  // the keyword is absent. What follows the `>` is stored in the type's own path and written by
  // `Type::to_tokens`.
  if (as_token) {
    out.push_back(*as_token);
    if (trait_path) trait_path->to_tokens(out);
  }
  out.push_back(gt);
}

void Abi::to_tokens(TokenStream& out) const {
  out.push_back(extern_token);
  // The name is optional: `extern "C"` has one, a plain `extern` does not.
  if (name) out.push_back(*name);
}

Span BareFnArg::span() const {
  if (!attrs.empty()) return attrs.front().span();
  // The name comes as a pair of identifier and colon, so neither can be present without the other.
  if (name) return name->first.span();
  return ty ? ty->span() : Span::call_site();
}

void BareFnArg::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  if (name) {
    out.push_back(name->first);
    out.push_back(name->second);
  }
  if (ty) ty->to_tokens(out);
}

void BareVariadic::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  if (name) {
    out.push_back(name->first);
    out.push_back(name->second);
  }
  // The dots are separate tokens, one for each `.`, and are pushed in stored order.
  for (const Punct& p : dots) out.push_back(p);
  opt(out, comma);
}

void Macro::to_tokens(TokenStream& out) const {
  path.to_tokens(out);
  out.push_back(bang);
  out.push_back(delim_span.make(delimiter, tokens));
}

// Each constructor moves its argument into a heap object owned by this `Type` and records the
// matching kind. The pairing is an invariant: copying, `destroy`, `span` and printing choose the
// payload's static type from `kind_` alone, so a mismatch would read or delete the object as
// something it is not.
Type::Type(TypeReference p) : kind_(Kind::Reference), payload_(new TypeReference(std::move(p))) {}
Type::Type(TypePtr p) : kind_(Kind::Ptr), payload_(new TypePtr(std::move(p))) {}
Type::Type(TypeSlice p) : kind_(Kind::Slice), payload_(new TypeSlice(std::move(p))) {}
Type::Type(TypeArray p) : kind_(Kind::Array), payload_(new TypeArray(std::move(p))) {}
Type::Type(TypeTuple p) : kind_(Kind::Tuple), payload_(new TypeTuple(std::move(p))) {}
Type::Type(TypeBareFn p) : kind_(Kind::BareFn), payload_(new TypeBareFn(std::move(p))) {}
Type::Type(TypeImplTrait p) : kind_(Kind::ImplTrait), payload_(new TypeImplTrait(std::move(p))) {}
Type::Type(TypeTraitObject p)
    : kind_(Kind::TraitObject), payload_(new TypeTraitObject(std::move(p))) {}
Type::Type(TypeNever p) : kind_(Kind::Never), payload_(new TypeNever(std::move(p))) {}
Type::Type(TypeInfer p) : kind_(Kind::Infer), payload_(new TypeInfer(std::move(p))) {}
Type::Type(Macro p) : kind_(Kind::Macro), payload_(new Macro(std::move(p))) {}
Type::Type(TypeParen p) : kind_(Kind::Paren), payload_(new TypeParen(std::move(p))) {}
Type::Type(TypeGroup p) : kind_(Kind::Group), payload_(new TypeGroup(std::move(p))) {}

// A deep copy: the new type owns its own payload, and nested types are copied in turn by their own
// copy constructors. Sharing the pointer would lead to a double delete.
Type::Type(const Type& other) : kind_(other.kind_) {
  // A type without a payload copies as its kind alone. The cases below dereference the source
  // payload, so this test has to come first.
  if (!other.payload_) return;
  // A new kind needs a case here and in `destroy`, `span` and `other_to_tokens`. Without one here,
  // the copy would carry the kind but not the payload.
  switch (kind_) {
    case Kind::Path:
      payload_ = new TypePath(*other.as<TypePath>());
      break;
    case Kind::Reference:
      payload_ = new TypeReference(*other.as<TypeReference>());
      break;
    case Kind::Ptr:
      payload_ = new TypePtr(*other.as<TypePtr>());
      break;
    case Kind::Slice:
      payload_ = new TypeSlice(*other.as<TypeSlice>());
      break;
    case Kind::Array:
      payload_ = new TypeArray(*other.as<TypeArray>());
      break;
    case Kind::Tuple:
      payload_ = new TypeTuple(*other.as<TypeTuple>());
      break;
    case Kind::BareFn:
      payload_ = new TypeBareFn(*other.as<TypeBareFn>());
      break;
    case Kind::ImplTrait:
      payload_ = new TypeImplTrait(*other.as<TypeImplTrait>());
      break;
    case Kind::TraitObject:
      payload_ = new TypeTraitObject(*other.as<TypeTraitObject>());
      break;
    case Kind::Never:
      payload_ = new TypeNever(*other.as<TypeNever>());
      break;
    case Kind::Infer:
      payload_ = new TypeInfer(*other.as<TypeInfer>());
      break;
    case Kind::Macro:
      payload_ = new Macro(*other.as<Macro>());
      break;
    case Kind::Paren:
      payload_ = new TypeParen(*other.as<TypeParen>());
      break;
    case Kind::Group:
      payload_ = new TypeGroup(*other.as<TypeGroup>());
      break;
    case Kind::Verbatim:
      payload_ = new TokenStream(*other.as<TokenStream>());
      break;
  }
}

// Each case deletes through the payload's real type, so that the right destructor runs and frees
// the nested nodes too. A null payload is harmless, since deleting null does nothing.
void Type::destroy() noexcept {
  switch (kind_) {
    case Kind::Path:
      delete as<TypePath>();
      break;
    case Kind::Reference:
      delete as<TypeReference>();
      break;
    case Kind::Ptr:
      delete as<TypePtr>();
      break;
    case Kind::Slice:
      delete as<TypeSlice>();
      break;
    case Kind::Array:
      delete as<TypeArray>();
      break;
    case Kind::Tuple:
      delete as<TypeTuple>();
      break;
    case Kind::BareFn:
      delete as<TypeBareFn>();
      break;
    case Kind::ImplTrait:
      delete as<TypeImplTrait>();
      break;
    case Kind::TraitObject:
      delete as<TypeTraitObject>();
      break;
    case Kind::Never:
      delete as<TypeNever>();
      break;
    case Kind::Infer:
      delete as<TypeInfer>();
      break;
    case Kind::Macro:
      delete as<Macro>();
      break;
    case Kind::Paren:
      delete as<TypeParen>();
      break;
    case Kind::Group:
      delete as<TypeGroup>();
      break;
    case Kind::Verbatim:
      delete as<TokenStream>();
      break;
  }
  // Leaves an empty `Verbatim` behind, with no dangling pointer: a second call would delete only
  // null.
  payload_ = nullptr;
  kind_ = Kind::Verbatim;
}

// One shared empty stream, built on the first call. It gives callers a reference that stays valid
// after they return, which a temporary could not.
const TokenStream& Type::empty_tokens() {
  static const TokenStream empty;
  return empty;
}

Span Type::span() const {
  switch (kind()) {
    case Kind::Path: {
      const TypePath& t = *as<TypePath>();
      // A qualified path begins with its `<`, so the `qself` part is asked before the path.
      return t.qself ? t.qself->span() : t.path.span();
    }
    case Kind::Reference:
      return as<TypeReference>()->and_token.span();
    case Kind::Ptr:
      return as<TypePtr>()->star.span();
    case Kind::Slice:
      // For the bracketed kinds the first token is a whole group; its opening delimiter stands for
      // the start.
      return as<TypeSlice>()->delim.open;
    case Kind::Array:
      return as<TypeArray>()->delim.open;
    case Kind::Tuple:
      return as<TypeTuple>()->delim.open;
    case Kind::Paren:
      return as<TypeParen>()->delim.open;
    case Kind::Group:
      return as<TypeGroup>()->delim.open;
    case Kind::BareFn: {
      const TypeBareFn& t = *as<TypeBareFn>();
      // The optional parts are tried in printing order: `for<'a>`, then `unsafe`, then `extern`,
      // and `fn` last because it is the one part that is required.
      if (t.for_lifetimes) return t.for_lifetimes->span();
      if (t.unsafe_token) return t.unsafe_token->span();
      if (t.abi) return t.abi->extern_token.span();
      return t.fn_token.span();
    }
    case Kind::ImplTrait:
      return as<TypeImplTrait>()->impl_token.span();
    case Kind::Infer:
      return as<TypeInfer>()->underscore.span();
    case Kind::TraitObject: {
      const TypeTraitObject& t = *as<TypeTraitObject>();
      if (t.dyn_token) return t.dyn_token->span();
      // Without `dyn` the type starts with its first bound. A list without bounds has no token to
      // point at.
      return t.bounds.empty() ? Span::call_site() : t.bounds.front().span();
    }
    case Kind::Never:
      return as<TypeNever>()->bang.span();
    case Kind::Macro:
      return as<Macro>()->span();
    case Kind::Verbatim: {
      const TokenStream& t = *get_if<TokenStream>();
      return t.empty() ? Span::call_site() : t.front().span();
    }
  }
  return Span::call_site();
}

// A path type, what nearly every field's type is, is written here, in a small frame; the others
// through the switch over every kind.
void Type::to_tokens(TokenStream& out) const {
  // The other kinds are handed over whole. The lines below may therefore read the payload as a
  // `TypePath` without another check.
  if (kind_ != Kind::Path) return other_to_tokens(out);
  const TypePath& t = *as<TypePath>();
  // For `<T as Iterator>::Item` this writes `<T as Iterator>`, and the path writer adds the
  // remaining `::Item`.
  if (t.qself) t.qself->to_tokens(out);
  PathWriter(out).path(t.path);
}

void Type::other_to_tokens(TokenStream& out) const {
  // Makes a printer for an element that may be null, in which case it writes nothing. The result
  // can be called on `out` directly or handed to `group` as its `fill`. It refers to the node's
  // own `Box` and does not copy it, so it must be used while the node is alive.
  auto elem_tokens = [](const Box<Type>& elem) {
    return [&elem](TokenStream& o) {
      if (elem) elem->to_tokens(o);
    };
  };
  switch (kind()) {
    // Keeps the switch complete. It cannot loop, because `to_tokens` handles a path itself and
    // sends only the other kinds here.
    case Kind::Path:
      to_tokens(out);
      break;
    case Kind::Reference: {
      const TypeReference& t = *as<TypeReference>();
      out.push_back(t.and_token);
      // The lifetime precedes `mut`, as in `&'a mut T`; both are optional.
      if (t.lifetime) t.lifetime->to_tokens(out);
      opt(out, t.mut_token);
      elem_tokens(t.elem)(out);
      break;
    }
    case Kind::Ptr: {
      const TypePtr& t = *as<TypePtr>();
      out.push_back(t.star);
      // Unlike the `mut` of a reference, this keyword is not optional: a raw pointer is `*const T`
      // or `*mut T`.
      out.push_back(t.const_or_mut);
      elem_tokens(t.elem)(out);
      break;
    }
    case Kind::Slice: {
      const TypeSlice& t = *as<TypeSlice>();
      group(out, Delimiter::Bracket, t.delim, elem_tokens(t.elem));
      break;
    }
    case Kind::Array: {
      const TypeArray& t = *as<TypeArray>();
      // For `[u8; 4]` the element, the semicolon and the length all belong inside the brackets, so
      // they are printed by one `fill`. The semicolon is written even if the length is null.
      group(out, Delimiter::Bracket, t.delim, [&](TokenStream& o) {
        elem_tokens(t.elem)(o);
        o.push_back(t.semi);
        if (t.len) t.len->to_tokens(o);
      });
      break;
    }
    case Kind::Tuple: {
      const TypeTuple& t = *as<TypeTuple>();
      // The comma that sets the one-element tuple `(T,)` apart from the parenthesized type `(T)`
      // belongs to `elems`; nothing is added here.
      group(out, Delimiter::Parenthesis, t.delim, [&](TokenStream& o) { t.elems.to_tokens(o); });
      break;
    }
    case Kind::BareFn: {
      const TypeBareFn& t = *as<TypeBareFn>();
      if (t.for_lifetimes) t.for_lifetimes->to_tokens(out);
      opt(out, t.unsafe_token);
      if (t.abi) t.abi->to_tokens(out);
      out.push_back(t.fn_token);
      // The inputs and the variadic share one pair of parentheses, as in `fn(u8, ...) -> i32`. The
      // return type follows the group.
      group(out, Delimiter::Parenthesis, t.delim, [&](TokenStream& o) {
        t.inputs.to_tokens(o);
        if (t.variadic) t.variadic->to_tokens(o);
      });
      t.output.to_tokens(out);
      break;
    }
    case Kind::ImplTrait: {
      const TypeImplTrait& t = *as<TypeImplTrait>();
      out.push_back(t.impl_token);
      t.bounds.to_tokens(out);
      break;
    }
    case Kind::TraitObject: {
      const TypeTraitObject& t = *as<TypeTraitObject>();
      opt(out, t.dyn_token);
      t.bounds.to_tokens(out);
      break;
    }
    case Kind::Never:
      out.push_back(as<TypeNever>()->bang);
      break;
    case Kind::Infer:
      out.push_back(as<TypeInfer>()->underscore);
      break;
    case Kind::Macro:
      as<Macro>()->to_tokens(out);
      break;
    case Kind::Paren: {
      const TypeParen& t = *as<TypeParen>();
      group(out, Delimiter::Parenthesis, t.delim, elem_tokens(t.elem));
      break;
    }
    case Kind::Group: {
      const TypeGroup& t = *as<TypeGroup>();
      // A group with no visible delimiter. It keeps the element together as one unit, as when a
      // type was passed in through a macro variable, and flattening it would lose that grouping.
      group(out, Delimiter::None, t.delim, elem_tokens(t.elem));
      break;
    }
    case Kind::Verbatim:
      out.extend(*get_if<TokenStream>());
      break;
  }
}

TokenStream Type::to_token_stream() const { return syntax::to_token_stream(*this); }

Span GenericArgument::span() const {
  switch (kind) {
    case Kind::Lifetime:
      return lifetime.span();
    case Kind::Type:
      return ty.span();
    case Kind::Const:
      return expr ? expr->span() : Span::call_site();
    // These three kinds share the `assoc` data and start with the associated item's name, so that
    // name gives the span.
    case Kind::AssocType:
    case Kind::AssocConst:
    case Kind::Constraint:
      return assoc ? assoc->ident.span() : Span::call_site();
  }
  return Span::call_site();
}

void GenericArgument::to_tokens(TokenStream& out) const {
  switch (kind) {
    case Kind::Lifetime:
      lifetime.to_tokens(out);
      break;
    case Kind::Type:
      ty.to_tokens(out);
      break;
    case Kind::Const:
      if (expr) expr->to_tokens(out);
      break;
    // The three forms differ after the name: `Item = u8` is `AssocType`, `N = 3` is `AssocConst`
    // and `Item: Clone` is `Constraint`. The optional generics, as in `Item<'a> = u8`, come
    // directly after the name in each.
    case Kind::AssocType:
    case Kind::AssocConst:
    case Kind::Constraint:
      if (!assoc) break;
      out.push_back(assoc->ident);
      if (assoc->generics) assoc->generics->to_tokens(out);
      if (kind == Kind::Constraint) {
        opt(out, assoc->colon);
        assoc->bounds.to_tokens(out);
      } else {
        opt(out, assoc->eq);
        // The right-hand side is kept in the fields that plain arguments use too: `ty` for a type,
        // `expr` for a constant. `kind` has to be tested to know which one counts.
        if (kind == Kind::AssocType) {
          ty.to_tokens(out);
        } else if (expr) {
          expr->to_tokens(out);
        }
      }
      break;
  }
}

// ---- expressions ----

Span Expr::span() const { return tokens.empty() ? Span::call_site() : tokens.front().span(); }

// An expression is kept as a plain run of tokens, so printing it is a copy without any structure
// to walk.
void Expr::to_tokens(TokenStream& out) const { out.extend(tokens); }

// ---- generics ----

Span LifetimeParam::span() const { return attrs.empty() ? lifetime.span() : attrs.front().span(); }

void LifetimeParam::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  lifetime.to_tokens(out);
  // The colon decides whether the bounds are printed. Code that adds a bound to a parameter must
  // also set the colon, or the bound is silently left out. Type parameters follow the same rule.
  if (colon) {
    out.push_back(*colon);
    bounds.to_tokens(out);
  }
}

Span TypeParam::span() const { return attrs.empty() ? ident.span() : attrs.front().span(); }

void TypeParam::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  out.push_back(ident);
  if (colon) {
    out.push_back(*colon);
    bounds.to_tokens(out);
  }
  // Both halves of `= u8` must be present. If either is missing neither is printed, so a lone `=`
  // cannot reach the output.
  if (eq && default_type) {
    out.push_back(*eq);
    default_type->to_tokens(out);
  }
}

Span ConstParam::span() const { return attrs.empty() ? const_token.span() : attrs.front().span(); }

void ConstParam::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  out.push_back(const_token);
  out.push_back(ident);
  out.push_back(colon);
  ty.to_tokens(out);
  // The same rule as for a type parameter: the `=` and the value are printed together or not at
  // all.
  if (eq && default_value) {
    out.push_back(*eq);
    default_value->to_tokens(out);
  }
}

// The three kinds of parameter are separate members, and `kind_` says which one is in use. For a
// lifetime the result is the name without its apostrophe: `a` for `'a`. `Const` leaves the switch
// and is answered by the final return.
const Ident& GenericParam::ident() const {
  switch (kind_) {
    case Kind::Lifetime:
      return lifetime_.lifetime.ident;
    case Kind::Type:
      return type_.ident;
    case Kind::Const:
      break;
  }
  return const_.ident;
}

// The object is not const here, so the cast is allowed. Renaming through the result changes the
// parameter itself, but not the places that use its name.
Ident& GenericParam::ident_mut() {
  return const_cast<Ident&>(static_cast<const GenericParam*>(this)->ident());
}

// Each constructor fills the member that matches its kind; the other two keep their default state
// and are not read by the accessors below.
GenericParam::GenericParam(LifetimeParam p) : kind_(Kind::Lifetime), lifetime_(std::move(p)) {}
GenericParam::GenericParam(TypeParam p) : kind_(Kind::Type), type_(std::move(p)) {}
GenericParam::GenericParam(ConstParam p) : kind_(Kind::Const), const_(std::move(p)) {}

const Attributes& GenericParam::attrs() const {
  switch (kind_) {
    case Kind::Lifetime:
      return lifetime_.attrs;
    case Kind::Type:
      return type_.attrs;
    case Kind::Const:
      break;
  }
  return const_.attrs;
}

Span GenericParam::span() const {
  switch (kind_) {
    case Kind::Lifetime:
      return lifetime_.span();
    case Kind::Type:
      return type_.span();
    case Kind::Const:
      break;
  }
  return const_.span();
}

void GenericParam::to_tokens(TokenStream& out) const {
  switch (kind_) {
    case Kind::Lifetime:
      return lifetime_.to_tokens(out);
    case Kind::Type:
      return type_.to_tokens(out);
    case Kind::Const:
      return const_.to_tokens(out);
  }
}

// Prints a declaration without its default, because Rust does not accept defaults in the generics
// of an impl: `T: Clone = u8` becomes `T: Clone`, and `const N: usize = 3` becomes `const N:
// usize`. Attributes and bounds stay.
void GenericParam::to_impl_tokens(TokenStream& out) const {
  switch (kind()) {
    case Kind::Lifetime:
      // A lifetime parameter has no default, so its full form already fits.
      as_lifetime()->to_tokens(out);
      break;
    case Kind::Type: {
      const TypeParam& t = *as_type();
      attrs_to_tokens(t.attrs, out);
      out.push_back(t.ident);
      if (t.colon) {
        out.push_back(*t.colon);
        t.bounds.to_tokens(out);
      }
      break;
    }
    case Kind::Const: {
      const ConstParam& c = *as_const();
      attrs_to_tokens(c.attrs, out);
      out.push_back(c.const_token);
      out.push_back(c.ident);
      out.push_back(c.colon);
      c.ty.to_tokens(out);
      break;
    }
  }
}

Span PredicateType::span() const { return lifetimes ? lifetimes->span() : bounded_ty.span(); }

// The optional `for<'a>` binds lifetimes for the whole predicate and therefore precedes the
// bounded type, as in `for<'a> F: Fn(&'a u8)`.
void PredicateType::to_tokens(TokenStream& out) const {
  if (lifetimes) lifetimes->to_tokens(out);
  bounded_ty.to_tokens(out);
  out.push_back(colon);
  bounds.to_tokens(out);
}

void PredicateLifetime::to_tokens(TokenStream& out) const {
  lifetime.to_tokens(out);
  out.push_back(colon);
  bounds.to_tokens(out);
}

WherePredicate::WherePredicate(PredicateType p) : kind_(Kind::Type), type_(std::move(p)) {}
WherePredicate::WherePredicate(PredicateLifetime p)
    : kind_(Kind::Lifetime), lifetime_(std::move(p)) {}

Span WherePredicate::span() const { return kind_ == Kind::Type ? type_.span() : lifetime_.span(); }

void WherePredicate::to_tokens(TokenStream& out) const {
  if (kind_ == Kind::Type) {
    type_.to_tokens(out);
  } else {
    lifetime_.to_tokens(out);
  }
}

void WhereClause::to_tokens(TokenStream& out) const {
  out.push_back(where_token);
  predicates.to_tokens(out);
}

Span Generics::span() const {
  if (lt) return lt->span();
  if (where_clause) return where_clause->span();
  return Span::call_site();
}

// The where clause is left out on purpose: its position depends on the item, so the item's printer
// places it. Without a stored `<` nothing is printed, whatever `params` holds.
void Generics::to_tokens(TokenStream& out) const {
  if (!lt) return;
  out.push_back(*lt);
  params.to_tokens(out);
  if (gt) out.push_back(*gt);
}

namespace {

// The parameters in impl order: lifetimes first, then types and consts, each in order.
std::vector<const GenericParam*> impl_order(const Generics& g) {
  // Two passes keep the source order within each class: `T, 'a, const N: usize, 'b` comes out as
  // `'a, 'b, T, N`. The pointers lead into `g.params` and are valid only until that list changes.
  std::vector<const GenericParam*> out;
  for (const GenericParam& p : g.params)
    if (p.kind() == GenericParam::Kind::Lifetime) out.push_back(&p);
  for (const GenericParam& p : g.params)
    if (p.kind() != GenericParam::Kind::Lifetime) out.push_back(&p);
  return out;
}

}  // namespace

// Goes by the parameters and not by the stored `<`, so parameters added to an item that had no
// generics are printed as well, and an empty list gives no `<>`.
void Generics::impl_generics_to_tokens(TokenStream& out) const {
  if (params.empty()) return;
  out.push_back(Punct('<', Span::call_site()));
  bool first = true;
  for (const GenericParam* p : impl_order(*this)) {
    // The commas are made anew because the stored ones belong to the source order, which
    // `impl_order` may have changed. Writing one before each parameter but the first leaves no
    // trailing comma.
    if (!first) out.push_back(Punct(',', Span::call_site()));
    first = false;
    p->to_impl_tokens(out);
  }
  out.push_back(Punct('>', Span::call_site()));
}

// Prints the names alone, for use as arguments of the type: `<'a, T: Clone, const N: usize>` gives
// `<'a, T, N>`. It uses the same order as the impl generics, so the two lists correspond position
// by position.
void Generics::type_generics_to_tokens(TokenStream& out) const {
  if (params.empty()) return;
  out.push_back(Punct('<', Span::call_site()));
  bool first = true;
  for (const GenericParam* p : impl_order(*this)) {
    if (!first) out.push_back(Punct(',', Span::call_site()));
    first = false;
    if (const LifetimeParam* l = p->as_lifetime()) {
      // A lifetime is printed from its own node to include the apostrophe, which `ident()` would
      // drop.
      l->lifetime.to_tokens(out);
    } else {
      out.push_back(p->ident());
    }
  }
  out.push_back(Punct('>', Span::call_site()));
}

void Generics::where_clause_to_tokens(TokenStream& out) const {
  // A `where` without predicates is dropped here, whereas the item printers below write a stored
  // clause even when it is empty.
  if (!where_clause || where_clause->predicates.empty()) return;
  where_clause->to_tokens(out);
}

// ---- items ----

Span Visibility::span() const { return pub_token ? pub_token->span() : Span::call_site(); }

void Visibility::to_tokens(TokenStream& out) const {
  // Private visibility has no tokens. This is also why the `span` functions of fields and items
  // skip an inherited visibility: it would answer the call site and not a real position.
  if (kind == Kind::Inherited) return;
  opt(out, pub_token);
  // Covers `pub(crate)` and `pub(in a::b)`: only the second has the `in` token, while both keep
  // what follows in `path`.
  if (paren) {
    group(out, Delimiter::Parenthesis, *paren, [&](TokenStream& in) {
      opt(in, in_token);
      path.to_tokens(in);
    });
  }
}

Span Field::span() const {
  if (!attrs.empty()) return attrs.front().span();
  if (vis.kind != Visibility::Kind::Inherited) return vis.span();
  if (ident) return ident->span();
  return ty.span();
}

// A tuple field has neither name nor colon, so the same code prints `pub x: u8` and `pub u8`.
void Field::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  vis.to_tokens(out);
  opt(out, ident);
  opt(out, colon);
  ty.to_tokens(out);
}

void FieldsNamed::to_tokens(TokenStream& out) const {
  group(out, Delimiter::Brace, brace, [&](TokenStream& in) { named.to_tokens(in); });
}

void FieldsUnnamed::to_tokens(TokenStream& out) const {
  group(out, Delimiter::Parenthesis, paren, [&](TokenStream& in) { unnamed.to_tokens(in); });
}

// The old fields are discarded before the kind is set; in the reverse order the reset would
// overwrite the new kind. The caller fills the empty list through the returned reference, which
// points into this object.
FieldsNamed& Fields::emplace_named() {
  *this = Fields();
  kind_ = Kind::Named;
  return named_;
}

FieldsUnnamed& Fields::emplace_unnamed() {
  *this = Fields();
  kind_ = Kind::Unnamed;
  return unnamed_;
}

// Null means a unit struct or variant. Callers must tell that apart from an empty list, as in `S
// {}` or `S()`, which gives a pointer to a list without elements.
const Punctuated<Field>* Fields::list() const {
  if (const FieldsNamed* n = named()) return &n->named;
  if (const FieldsUnnamed* u = unnamed()) return &u->unnamed;
  return nullptr;
}

void Fields::to_tokens(TokenStream& out) const {
  if (const FieldsNamed* n = named()) n->to_tokens(out);
  if (const FieldsUnnamed* u = unnamed()) u->to_tokens(out);
}

Span Variant::span() const { return attrs.empty() ? ident.span() : attrs.front().span(); }

void Variant::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  out.push_back(ident);
  fields.to_tokens(out);
  // The discriminant follows the fields, as in `A = 3`, and needs both the `=` and the expression.
  if (eq && discriminant) {
    out.push_back(*eq);
    discriminant->to_tokens(out);
  }
}

// The three kinds of data are separate members, so all of them are emptied to release whatever the
// previous kind held. Attributes, visibility, name, generics and `kind_` stay; the caller sets the
// new kind afterwards.
void DeriveInput::clear_data() {
  struct_ = DataStruct();
  enum_ = DataEnum();
  union_ = DataUnion();
}

DataEnum& DeriveInput::emplace_enum() {
  clear_data();
  kind_ = Kind::Enum;
  return enum_;
}

DataUnion& DeriveInput::emplace_union() {
  clear_data();
  kind_ = Kind::Union;
  return union_;
}

Span DeriveInput::span() const {
  if (!attrs.empty()) return attrs.front().span();
  if (vis.kind != Visibility::Kind::Inherited) return vis.span();
  // With no attributes and no visibility, the item starts with its keyword.
  switch (kind()) {
    case Kind::Struct:
      return as_struct()->struct_token.span();
    case Kind::Enum:
      return as_enum()->enum_token.span();
    case Kind::Union:
      return as_union()->union_token.span();
  }
  return ident.span();
}

void DeriveInput::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  vis.to_tokens(out);
  // A closure, because the clause has a different place in different items while the rest of the
  // printing stays the same.
  auto where = [&] {
    if (generics.where_clause) generics.where_clause->to_tokens(out);
  };
  switch (kind()) {
    case Kind::Struct: {
      const DataStruct& s = *as_struct();
      out.push_back(s.struct_token);
      out.push_back(ident);
      generics.to_tokens(out);
      // Rust puts the clause before a braced body but after a tuple body: `struct S<T> where T: X
      // { a: T }` against `struct S<T>(T) where T: X;`. A unit struct takes the second branch,
      // where the fields print nothing and the clause comes just before the semicolon.
      if (s.fields.kind() == Fields::Kind::Named) {
        where();
        s.fields.to_tokens(out);
      } else {
        s.fields.to_tokens(out);
        where();
      }
      opt(out, s.semi);
      break;
    }
    case Kind::Enum: {
      const DataEnum& e = *as_enum();
      out.push_back(e.enum_token);
      out.push_back(ident);
      generics.to_tokens(out);
      where();
      // The braces of an enum are stored beside its variants, so they are added here. A union's
      // fields bring their own, which is why that case calls `to_tokens` directly.
      group(out, Delimiter::Brace, e.brace, [&](TokenStream& in) { e.variants.to_tokens(in); });
      break;
    }
    case Kind::Union: {
      const DataUnion& u = *as_union();
      out.push_back(u.union_token);
      out.push_back(ident);
      generics.to_tokens(out);
      where();
      u.fields.to_tokens(out);
      break;
    }
  }
}

// Visits the leading parts in the order `to_tokens` writes them: attributes, `default`, `unsafe`,
// `impl`.
Span ItemImpl::span() const {
  if (!attrs.empty()) return attrs.front().span();
  if (default_token) return default_token->span();
  if (unsafe_token) return unsafe_token->span();
  return impl_token.span();
}

void ItemImpl::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  opt(out, default_token);
  opt(out, unsafe_token);
  out.push_back(impl_token);
  generics.to_tokens(out);
  // The `!` and the `for` make sense only with a trait, as in `impl !Send for T`. For an inherent
  // impl both are skipped, even if they are set.
  if (trait_path) {
    opt(out, bang);
    trait_path->to_tokens(out);
    opt(out, for_token);
  }
  self_ty.to_tokens(out);
  if (generics.where_clause) generics.where_clause->to_tokens(out);
  // The body is a stream of tokens that is put between the braces unexamined, so whoever fills it
  // is responsible for its syntax.
  out.push_back(brace.make(Delimiter::Brace, body));
}

}  // namespace morvane::syntax
