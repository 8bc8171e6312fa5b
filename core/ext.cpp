// Generic-parameter operations.
#include "core/ext.hpp"

namespace morvane::core {

GenericKind GenericExt::kind(const syntax::GenericParam& param) {
  switch (param.kind()) {
    case syntax::GenericParam::Kind::Lifetime:
      return GenericKind::Lifetime;
    case syntax::GenericParam::Kind::Type:
      return GenericKind::Type;
    case syntax::GenericParam::Kind::Const:
      break;
  }
  return GenericKind::Const;
}

const syntax::Ident& GenericParamExt::ident(const syntax::GenericParam& param) {
  return param.ident();
}

void GenericsExt::add_where_predicates(syntax::Generics& generics,
                                       syntax::Punctuated<syntax::WherePredicate> predicates) {
  // Must come before the clause is created, or an empty list would leave a bare `where` behind.
  if (predicates.empty()) return;
  const syntax::Span site = syntax::Span::call_site();
  if (!generics.where_clause) {
    generics.where_clause = syntax::WhereClause{syntax::Ident("where", site), {}};
  }
  auto& list = generics.where_clause->predicates;
  for (std::size_t i = 0; i < predicates.size(); ++i) {
    // Adding `U: B,` to `where T: A` first supplies the missing comma, then the predicate, then
    // its own comma, giving `where T: A, U: B,`. The move takes only the predicate, so its
    // separator can still be read on the next line.
    list.push(std::move(predicates[i]), syntax::Punct(',', site));
    if (const syntax::Punct* separator = predicates.punct_after(i)) list.push_punct(*separator);
  }
}

void GenericsExt::replace(syntax::Generics& generics, const syntax::Ident& ident,
                          const syntax::Ident& with) {
  // `ident` and `with` must not refer to identifiers inside `generics`: the walk overwrites
  // matches in place, and changing `ident` midway would change what later identifiers are compared
  // with.
  IdentReplacer::new_(ident, with).visit_generics_mut(generics);
}

void IdentReplacer::visit_ident_mut(syntax::Ident& ident) const {
  // `Ident`'s equality is text and rawness, which is the `r#`-inclusive comparison wanted.
  if (ident == *ident_) ident = *with_;
}

void IdentReplacer::visit_generics_mut(syntax::Generics& generics) const {
  syntax::for_each_ident_mut(generics, [this](syntax::Ident& ident) { visit_ident_mut(ident); });
}

}  // namespace morvane::core
