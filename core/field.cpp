// Field views and the tokens of field patterns.
#include "core/field.hpp"

#include <string>

namespace morvane::core {

using syntax::Delimiter;
using syntax::Group;
using syntax::Ident;
using syntax::Punct;
using syntax::Span;
using syntax::TokenStream;

// --- FieldParent -----------------------------------------------------------------------------

Span FieldParent::span() const {
  switch (kind_) {
    case Kind::Variant:
      return variant_->span();
    case Kind::Struct:
      return struct_->span();
    case Kind::Union:
      break;
  }
  // The union case breaks out to here, so every path through the function ends in a return.
  return union_->span();
}

void FieldParent::to_tokens(TokenStream& out) const {
  switch (kind_) {
    case Kind::Variant:
      return variant_.to_tokens(out);
    case Kind::Struct:
      return struct_.to_tokens(out);
    case Kind::Union:
      break;
  }
  union_.to_tokens(out);
}

// --- FieldsKind ------------------------------------------------------------------------------

FieldsKind FieldsKind::from(const syntax::Fields& fields) {
  // The result points into `fields`, which must outlive it. An empty `{}` still counts as named,
  // because the form follows the node and not the number of fields.
  if (const syntax::FieldsNamed* named = fields.named()) return FieldsKind(named);
  if (const syntax::FieldsUnnamed* unnamed = fields.unnamed()) return FieldsKind(unnamed);
  return FieldsKind();
}

// --- Fields ----------------------------------------------------------------------------------

const syntax::Punctuated<syntax::Field>* Fields::fields() const {
  if (const syntax::FieldsNamed* named = form.named()) return &named->named;
  if (const syntax::FieldsUnnamed* unnamed = form.unnamed()) return &unnamed->unnamed;
  // Null means unit fields; an empty `{}` or `()` gives a non-null list of size 0. `size()`
  // reports 0 for both.
  return nullptr;
}

std::size_t Fields::size() const {
  const auto* list = fields();
  return list ? list->size() : 0;
}

std::vector<Field> Fields::iter() const {
  std::vector<Field> out;
  const auto* list = fields();
  if (!list) return out;
  out.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) out.push_back(at(i));
  return out;
}

Field Fields::at(std::size_t index) const {
  // The list is dereferenced with no null check, so `index` must be below `size()`; for unit
  // fields no index is valid.
  return Field(FieldDerived::from((*fields())[index], parent), index);
}

void Fields::to_tokens(TokenStream& out) const {
  if (const syntax::FieldsNamed* named = form.named()) {
    named->to_tokens(out);
  } else if (const syntax::FieldsUnnamed* unnamed = form.unnamed()) {
    unnamed->to_tokens(out);
  } else {
    // Unit fields still write a group here, an empty `()`, whereas `surround` writes nothing for
    // them.
    out.push_back(Group(Delimiter::Parenthesis, TokenStream(), parent.span()));
  }
}

TokenStream Fields::surround(TokenStream tokens) const {
  if (const syntax::FieldsNamed* named = form.named()) {
    return TokenStream{named->brace.make(Delimiter::Brace, std::move(tokens))};
  }
  if (const syntax::FieldsUnnamed* unnamed = form.unnamed()) {
    return TokenStream{unnamed->paren.make(Delimiter::Parenthesis, std::move(tokens))};
  }
  return TokenStream();
}

TokenStream Fields::match_tokens() const {
  const Span site = Span::call_site();
  TokenStream entries;
  for (const Field& field : iter()) {
    // The comma goes before every field but the first, so none trails: `x` and `y` give `x: __x,
    // y: __y`, and two unnamed fields give `__0, __1`.
    if (field.index > 0) entries.push_back(Punct(',', site));
    if (field->ident) {
      // The name is copied as written while the binding is built from its text, so `r#type` gives
      // `r#type: __type`.
      entries.push_back(*field->ident);
      entries.push_back(Punct(':', site));
    }
    entries.push_back(field.match_ident());
  }
  // For unit fields the loop adds nothing and `surround` returns an empty stream, so the pattern
  // has no delimiters either.
  return surround(std::move(entries));
}

// --- Field -----------------------------------------------------------------------------------

Ident Field::match_ident() const {
  std::string text = "__";
  if (field->ident) {
    text += field->ident->text();
  } else {
    // The position keeps unnamed bindings distinct within one list: the third field, index 2,
    // gives `__2`. The result depends only on the field, so later calls name the same binding that
    // `match_tokens` wrote.
    text += std::to_string(index);
  }
  return Ident(text, span());
}

}  // namespace morvane::core
