// Operations on generic parameters that the generator uses to build an impl's generics.
//
// They extend syntax nodes of the parser, so they are grouped as static operations of
// `GenericExt` (a parameter's kind), `GenericParamExt` (a parameter's name) and `GenericsExt`
// (changing a whole `Generics` in place); `IdentReplacer` is the walker behind
// `GenericsExt::replace`.
#pragma once

#include <cstdint>

#include "syntax/ast.hpp"
#include "syntax/token.hpp"

namespace morvane::core {

enum class GenericKind : std::uint8_t { Lifetime, Type, Const };

struct GenericExt {
  static GenericKind kind(const syntax::GenericParam& param);
};

struct GenericParamExt {
  // A lifetime's name without the `'`, or the type or const parameter's identifier.
  static const syntax::Ident& ident(const syntax::GenericParam& param);
};

struct GenericsExt {
  // Appends each predicate to the where clause, in order, with the separator written after it
  // (so a trailing `,` stays). The first one creates the where clause (`where` at the call
  // site) when there is none; a `,` at the call site is put after the previous predicate when
  // it has none. No predicates: nothing changes, no where clause is made.
  static void add_where_predicates(syntax::Generics& generics,
                                   syntax::Punctuated<syntax::WherePredicate> predicates);
  // Replaces every identifier of `generics` (names, bounds, defaults, attributes, the where
  // clause) whose text is `ident`'s, `r#` included, by a copy of `with`, text and span.
  static void replace(syntax::Generics& generics, const syntax::Ident& ident,
                      const syntax::Ident& with);
};

// Walks a syntax tree and replaces one identifier by another. Holds both by reference: they
// must outlive the walk.
class IdentReplacer {
 public:
  IdentReplacer(const syntax::Ident& ident, const syntax::Ident& with)
      : ident_(&ident), with_(&with) {}
  static IdentReplacer new_(const syntax::Ident& ident, const syntax::Ident& with) {
    return IdentReplacer(ident, with);
  }

  void visit_ident_mut(syntax::Ident& ident) const;
  void visit_generics_mut(syntax::Generics& generics) const;

 private:
  const syntax::Ident* ident_;
  const syntax::Ident* with_;
};

}  // namespace morvane::core
