// Printing generic parameters, where clauses and generics, as written and as an impl header
// needs them. The few tokens a printer writes itself (the `<`, `,`, `>` of impl generics and
// type arguments) carry the call-site span.
#include "syntax/ast/generics.hpp"

namespace morvane::syntax {

// Writes generics back out as tokens in two ways. The `to_tokens` methods replay the stored tokens
// in source order, while the impl and type argument printers of `Generics` rebuild the list from
// `params` and ignore the stored `<`, `>` and separators. `GenericParam` and `WherePredicate` pick
// one payload by `kind_` and hand the work to it. Printers append to the caller's stream, so the
// order of calls is the order of the tokens. `Generics::to_tokens` leaves out the where clause,
// which the caller must print in its own place.
MORVANE_DEFAULT_NODE_MEMBERS(LifetimeParam);
MORVANE_DEFAULT_NODE_MEMBERS(TypeParam);
MORVANE_DEFAULT_NODE_MEMBERS(ConstParam);
MORVANE_DEFAULT_NODE_MEMBERS(GenericParam);
MORVANE_DEFAULT_NODE_MEMBERS(PredicateType);
MORVANE_DEFAULT_NODE_MEMBERS(PredicateLifetime);
MORVANE_DEFAULT_NODE_MEMBERS(WherePredicate);
MORVANE_DEFAULT_NODE_MEMBERS(Generics);

Span LifetimeParam::span() const { return attrs.empty() ? lifetime.span() : attrs.front().span(); }

void LifetimeParam::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  lifetime.to_tokens(out);
  // The colon decides, not the list: `'a:` with no bounds keeps its colon, and bounds stored
  // without a colon are not printed.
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
  // Both halves must be set, so a lone `=` or a default without its `=` is never printed.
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
  if (eq && default_value) {
    out.push_back(*eq);
    default_value->to_tokens(out);
  }
}

// The reference points into the payload that `kind_` selects. The const case leaves the switch, so
// every path ends in a return.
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

Ident& GenericParam::ident_mut() {
  // Reuses the const lookup. The cast only takes off the constness added on this line, since the
  // parameter itself is reached here as non-const.
  return const_cast<Ident&>(static_cast<const GenericParam*>(this)->ident());
}

// Each constructor sets the kind together with its payload and leaves the other two at their
// defaults, which is what lets the `as_` accessors rely on `kind_` alone.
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

void GenericParam::to_impl_tokens(TokenStream& out) const {
  switch (kind()) {
    case Kind::Lifetime:
      // A lifetime parameter has no default, so its full printer already gives the impl form.
      as_lifetime()->to_tokens(out);
      break;
    case Kind::Type: {
      // Repeats `TypeParam::to_tokens` up to the default: `T: Copy = u8` comes out as `T: Copy`. A
      // new part of a type parameter has to be added in both places.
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

// Falls back to the where clause for an item such as `struct S where u8: Copy;`, which has no `<`,
// and to the call site when there is nothing written to point at.
Span Generics::span() const {
  if (lt) return lt->span();
  if (where_clause) return where_clause->span();
  return Span::call_site();
}

void Generics::to_tokens(TokenStream& out) const {
  // Tests `lt` and not `params`, so a written `<>` is kept here, while the two printers below emit
  // nothing for it.
  if (!lt) return;
  out.push_back(*lt);
  params.to_tokens(out);
  if (gt) out.push_back(*gt);
}

namespace {

// The parameters in impl order: lifetimes first, then types and consts, each in order.
std::vector<const GenericParam*> impl_order(const Generics& g) {
  std::vector<const GenericParam*> out;
  // Two passes keep the relative order within each group: `<T, 'a, const N: usize, 'b>` gives `'a,
  // 'b, T, N`. The pointers refer into `g.params` and hold only while that list is unchanged.
  for (const GenericParam& p : g.params)
    if (p.kind() == GenericParam::Kind::Lifetime) out.push_back(&p);
  for (const GenericParam& p : g.params)
    if (p.kind() != GenericParam::Kind::Lifetime) out.push_back(&p);
  return out;
}

}  // namespace

void Generics::impl_generics_to_tokens(TokenStream& out) const {
  if (params.empty()) return;
  out.push_back(Punct('<', Span::call_site()));
  bool first = true;
  for (const GenericParam* p : impl_order(*this)) {
    // Commas are made anew because the stored ones belong to the written order, and a trailing one
    // would be carried along.
    if (!first) out.push_back(Punct(',', Span::call_site()));
    first = false;
    p->to_impl_tokens(out);
  }
  out.push_back(Punct('>', Span::call_site()));
}

void Generics::type_generics_to_tokens(TokenStream& out) const {
  if (params.empty()) return;
  out.push_back(Punct('<', Span::call_site()));
  bool first = true;
  // Uses the same order as the impl generics, so arguments and parameters line up. Attributes,
  // bounds and defaults are dropped: `<'a, T: Copy, const N: usize>` becomes `<'a, T, N>`.
  for (const GenericParam* p : impl_order(*this)) {
    if (!first) out.push_back(Punct(',', Span::call_site()));
    first = false;
    // A lifetime is printed whole because `ident()` would lose its apostrophe.
    if (const LifetimeParam* l = p->as_lifetime()) {
      l->lifetime.to_tokens(out);
    } else {
      out.push_back(p->ident());
    }
  }
  out.push_back(Punct('>', Span::call_site()));
}

void Generics::where_clause_to_tokens(TokenStream& out) const {
  // Drops a `where` without predicates, which `WhereClause::to_tokens` alone would still print.
  if (!where_clause || where_clause->predicates.empty()) return;
  where_clause->to_tokens(out);
}

}  // namespace morvane::syntax
