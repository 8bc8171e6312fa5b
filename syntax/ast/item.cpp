// Printing items: fields, variants, derive inputs and impl items, each as written.
#include "syntax/ast/item.hpp"

#include "syntax/ast/write.hpp"

namespace morvane::syntax {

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

using detail::group;
using detail::opt;

Span Field::span() const {
  if (!attrs.empty()) return attrs.front().span();
  if (vis.kind != Visibility::Kind::Inherited) return vis.span();
  if (ident) return ident->span();
  return ty.span();
}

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
  if (eq && discriminant) {
    out.push_back(*eq);
    discriminant->to_tokens(out);
  }
}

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
  auto where = [&] {
    if (generics.where_clause) generics.where_clause->to_tokens(out);
  };
  switch (kind()) {
    case Kind::Struct: {
      const DataStruct& s = *as_struct();
      out.push_back(s.struct_token);
      out.push_back(ident);
      generics.to_tokens(out);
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
  if (trait_path) {
    opt(out, bang);
    trait_path->to_tokens(out);
    opt(out, for_token);
  }
  self_ty.to_tokens(out);
  if (generics.where_clause) generics.where_clause->to_tokens(out);
  out.push_back(brace.make(Delimiter::Brace, body));
}

}  // namespace morvane::syntax
