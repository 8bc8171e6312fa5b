// Printing bounds and types, and their spans; a type's payload copied and destroyed by kind.
#include "syntax/ast/type.hpp"

#include "syntax/ast/expr.hpp"
#include "syntax/ast/generics.hpp"
#include "syntax/ast/write.hpp"

namespace morvane::syntax {

// Writes bounds and types as tokens, finds the span each starts at, and holds the parts of `Type`
// that need complete payload types: making, copying and destroying them. The list in
// `type_kind.def` is included several times under different definitions of `MORVANE_TYPE_KIND`,
// giving each switch its cases. `Type::span` and `Type::to_tokens` then reach the `type_span` or
// `type_to_tokens` overload for the payload's type, so a new kind needs an overload in both sets.
// Nested types recurse through their boxed elements.
MORVANE_DEFAULT_NODE_MEMBERS(BoundLifetimes);
MORVANE_DEFAULT_NODE_MEMBERS(TraitBound);
MORVANE_DEFAULT_NODE_MEMBERS(TypeParamBound);

using detail::group;
using detail::opt;

// ---- bounds ----

void BoundLifetimes::to_tokens(TokenStream& out) const {
  out.push_back(for_token);
  out.push_back(lt);
  lifetimes.to_tokens(out);
  out.push_back(gt);
}

// The tests follow the order in which `to_tokens` writes the parts, so the first one present is
// the first token; the two must be changed together.
Span TraitBound::span() const {
  if (paren) return paren->open;
  if (tilde) return tilde->span();
  if (const_token) return const_token->span();
  if (question) return question->span();
  if (lifetimes) return lifetimes->span();
  return path.span();
}

void TraitBound::to_tokens(TokenStream& out) const {
  // One body serves both forms: `?Sized` puts its tokens straight into `out`, while `(?Sized)`
  // puts the same tokens inside a group.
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
      // An empty stream has no front token to ask, hence the call site.
      return verbatim.empty() ? Span::call_site() : verbatim.front().span();
  }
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
  // `<T>` has no `as` part and goes straight to the `>`. What follows the `>`, such as `::Item`,
  // is in the path of the `TypePath`, not here.
  if (as_token) {
    out.push_back(*as_token);
    if (trait_path) trait_path->to_tokens(out);
  }
  out.push_back(gt);
}

void Abi::to_tokens(TokenStream& out) const {
  out.push_back(extern_token);
  if (name) out.push_back(*name);
}

Span BareFnArg::span() const {
  // Attributes are written before the name, and the name before the type, so the span is taken in
  // that order.
  if (!attrs.empty()) return attrs.front().span();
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
  // The first two dots are joint by default and the last is alone, which is what makes the three
  // read as one `...`.
  for (const Punct& p : dots) out.push_back(p);
  opt(out, comma);
}

void Macro::to_tokens(TokenStream& out) const {
  path.to_tokens(out);
  out.push_back(bang);
  // The arguments go out as one delimited group built from the stored tokens, not as a loose run
  // of them.
  out.push_back(delim_span.make(delimiter, tokens));
}

#define MORVANE_TYPE_KIND(kind, payload) \
  Type::Type(payload p) : kind_(Kind::kind), payload_(new payload(std::move(p))) {}
// Defined as empty, this leaves the verbatim kind without a constructor here; such a type is made
// by `Type::verbatim`.
#define MORVANE_TYPE_VERBATIM_KIND(kind, payload)
#include "syntax/ast/type_kind.def"

Type::Type(const Type& other) : kind_(other.kind_) {
  // A null payload means an empty verbatim type. The copy then already has the right kind and a
  // null payload, and nothing is allocated.
  if (!other.payload_) return;
  switch (kind_) {
#define MORVANE_TYPE_KIND(kind, payload)          \
  case Kind::kind:                                \
    payload_ = new payload(*other.as<payload>()); \
    break;
#include "syntax/ast/type_kind.def"
  }
}

// The payload is held as `void*`, so it must be cast back to its real type for `delete` to run the
// right destructor. That relies on `kind_` still matching the payload, so the kind is reset only
// after the switch.
void Type::destroy() noexcept {
  switch (kind_) {
#define MORVANE_TYPE_KIND(kind, payload) \
  case Kind::kind:                       \
    delete as<payload>();                \
    break;
#include "syntax/ast/type_kind.def"
  }
  // Both fields return to the default state, since only a verbatim type may have a null payload.
  // If the allocation in `emplace_path` then throws, the type is still a valid empty one.
  payload_ = nullptr;
  kind_ = Kind::Verbatim;
}

const TokenStream& Type::empty_tokens() {
  // Shared by all empty verbatim types, so that the const `get_if<TokenStream>` can return a
  // non-null pointer without allocating.
  static const TokenStream empty;
  return empty;
}

namespace {

// Each kind's span (of its first token) and tokens, chosen by the payload's type.

Span type_span(const TypePath& t) { return t.qself ? t.qself->span() : t.path.span(); }
Span type_span(const TypeReference& t) { return t.and_token.span(); }
Span type_span(const TypePtr& t) { return t.star.span(); }
Span type_span(const TypeSlice& t) { return t.delim.open; }
Span type_span(const TypeArray& t) { return t.delim.open; }
Span type_span(const TypeTuple& t) { return t.delim.open; }
// Follows the order of printing: for `unsafe extern "C" fn()` the span is that of `unsafe`, and
// only a plain `fn()` gets as far as `fn_token`.
Span type_span(const TypeBareFn& t) {
  if (t.for_lifetimes) return t.for_lifetimes->span();
  if (t.unsafe_token) return t.unsafe_token->span();
  if (t.abi) return t.abi->extern_token.span();
  return t.fn_token.span();
}
Span type_span(const TypeImplTrait& t) { return t.impl_token.span(); }
Span type_span(const TypeTraitObject& t) {
  if (t.dyn_token) return t.dyn_token->span();
  // Without `dyn` the type begins at its first bound.
  return t.bounds.empty() ? Span::call_site() : t.bounds.front().span();
}
Span type_span(const TypeNever& t) { return t.bang.span(); }
Span type_span(const TypeInfer& t) { return t.underscore.span(); }
Span type_span(const Macro& t) { return t.span(); }
Span type_span(const TypeParen& t) { return t.delim.open; }
Span type_span(const TypeGroup& t) { return t.delim.open; }
Span type_span(const TokenStream& t) { return t.empty() ? Span::call_site() : t.front().span(); }

// The element of a reference, pointer, slice, array, or a parenthesized or grouped type.
auto elem_tokens(const Box<Type>& elem) {
  // The closure keeps a reference to the box, so it must not outlive the node. It serves as the
  // body of a `group` or is called directly; a null element writes nothing.
  return [&elem](TokenStream& o) {
    if (elem) elem->to_tokens(o);
  };
}

void type_to_tokens(const TypePath& t, TokenStream& out) {
  if (t.qself) t.qself->to_tokens(out);
  t.path.to_tokens(out);
}
void type_to_tokens(const TypeReference& t, TokenStream& out) {
  out.push_back(t.and_token);
  if (t.lifetime) t.lifetime->to_tokens(out);
  opt(out, t.mut_token);
  elem_tokens(t.elem)(out);
}
void type_to_tokens(const TypePtr& t, TokenStream& out) {
  out.push_back(t.star);
  out.push_back(t.const_or_mut);
  elem_tokens(t.elem)(out);
}
void type_to_tokens(const TypeSlice& t, TokenStream& out) {
  group(out, Delimiter::Bracket, t.delim, elem_tokens(t.elem));
}
void type_to_tokens(const TypeArray& t, TokenStream& out) {
  group(out, Delimiter::Bracket, t.delim, [&](TokenStream& o) {
    elem_tokens(t.elem)(o);
    o.push_back(t.semi);
    if (t.len) t.len->to_tokens(o);
  });
}
void type_to_tokens(const TypeTuple& t, TokenStream& out) {
  // No comma is added here: the one in `(T,)` has to be in `elems`, or the output would be `(T)`,
  // a parenthesized type and not a tuple.
  group(out, Delimiter::Parenthesis, t.delim, [&](TokenStream& o) { t.elems.to_tokens(o); });
}
void type_to_tokens(const TypeBareFn& t, TokenStream& out) {
  if (t.for_lifetimes) t.for_lifetimes->to_tokens(out);
  opt(out, t.unsafe_token);
  if (t.abi) t.abi->to_tokens(out);
  out.push_back(t.fn_token);
  // The `...` goes in the same group as the parameters. This code puts no separator between them,
  // so the comma before the dots has to come from `inputs`. The return type follows outside the
  // group.
  group(out, Delimiter::Parenthesis, t.delim, [&](TokenStream& o) {
    t.inputs.to_tokens(o);
    if (t.variadic) t.variadic->to_tokens(o);
  });
  t.output.to_tokens(out);
}
void type_to_tokens(const TypeImplTrait& t, TokenStream& out) {
  out.push_back(t.impl_token);
  t.bounds.to_tokens(out);
}
void type_to_tokens(const TypeTraitObject& t, TokenStream& out) {
  opt(out, t.dyn_token);
  t.bounds.to_tokens(out);
}
void type_to_tokens(const TypeNever& t, TokenStream& out) { out.push_back(t.bang); }
void type_to_tokens(const TypeInfer& t, TokenStream& out) { out.push_back(t.underscore); }
void type_to_tokens(const Macro& t, TokenStream& out) { t.to_tokens(out); }
void type_to_tokens(const TypeParen& t, TokenStream& out) {
  group(out, Delimiter::Parenthesis, t.delim, elem_tokens(t.elem));
}
void type_to_tokens(const TypeGroup& t, TokenStream& out) {
  // The invisible group is kept rather than flattened, so that the type stays one unit: a `&`
  // before a group holding `dyn A + B` applies to the whole of it.
  group(out, Delimiter::None, t.delim, elem_tokens(t.elem));
}
void type_to_tokens(const TokenStream& t, TokenStream& out) { out.extend(t); }

}  // namespace

Span Type::span() const {
  switch (kind_) {
// Each case asks for the payload of its own kind, so `get_if` does not return null. It is used
// instead of `as` because it replaces the null payload of an empty verbatim type with the shared
// empty stream.
#define MORVANE_TYPE_KIND(kind, payload) \
  case Kind::kind:                       \
    return type_span(*get_if<payload>());
#include "syntax/ast/type_kind.def"
  }
  return Span::call_site();
}

// A path type, what nearly every field's type is, is written here, in a small frame; the others
// through the switch over every kind.
void Type::to_tokens(TokenStream& out) const {
  if (kind_ != Kind::Path) return other_to_tokens(out);
  // The unchecked `as` is enough here: the kind has just been tested, and a path type's payload is
  // never null.
  type_to_tokens(*as<TypePath>(), out);
}

void Type::other_to_tokens(TokenStream& out) const {
  switch (kind_) {
// An empty verbatim type arrives here with a null payload, so this goes through `get_if` too and
// then writes no tokens.
#define MORVANE_TYPE_KIND(kind, payload)     \
  case Kind::kind:                           \
    type_to_tokens(*get_if<payload>(), out); \
    break;
#include "syntax/ast/type_kind.def"
  }
}

TokenStream Type::to_token_stream() const { return syntax::to_token_stream(*this); }

}  // namespace morvane::syntax
