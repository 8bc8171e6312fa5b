// Printing items: fields, variants, derive inputs and impl items, each as written.
#include "syntax/ast/item.hpp"

#include "syntax/ast/write.hpp"

namespace morvane::syntax {

// Prints items by replaying their stored tokens in the order Rust's grammar wants, each node
// printing its own parts and passing the same stream down. `Fields` and `DeriveInput` hold one
// member for each kind and a `kind_` that says which is live; their `emplace_` methods reset
// everything, set the kind and return the live member to be filled. Because `Generics::to_tokens`
// omits the where clause, each item printer here places it itself.
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(Field);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(FieldsNamed);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(FieldsUnnamed);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(Fields);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(Variant);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(ItemStruct);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(ItemEnum);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(ItemUnion);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(DeriveInput);
MORVANE_DEFAULT_ITEM_NODE_MEMBERS(ItemImpl);

using detail::group;
using detail::opt;

Span Field::span() const {
  // The checks follow the order of printing, so the first part present gives the span: `pub x: u8`
  // starts at `pub`, and a bare tuple field at its type. Inherited visibility is skipped because
  // it stands for no written token.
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
  // Set after the reset, which puts the kind back to `Unit`. The returned reference points into
  // this object, so it does not follow the fields when they are moved elsewhere.
  kind_ = Kind::Named;
  return named_;
}

FieldsUnnamed& Fields::emplace_unnamed() {
  *this = Fields();
  kind_ = Kind::Unnamed;
  return unnamed_;
}

// Empty `{}` or `()` still gives a list, so null tells unit fields apart from a list without
// fields, although `size()` is 0 for both.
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
  // Printed as a pair or not at all, so `A = 3` never loses just one half.
  if (eq && discriminant) {
    out.push_back(*eq);
    discriminant->to_tokens(out);
  }
}

namespace {

// Shared by the three items, which all start with attributes, visibility and keyword in that
// order. The keyword is the fallback because it is the one part an item cannot go without.
Span first_token_span(std::span<const Attribute> attrs, const Visibility& vis,
                      const Ident& keyword) {
  if (!attrs.empty()) return attrs.front().span();
  if (vis.kind != Visibility::Kind::Inherited) return vis.span();
  return keyword.span();
}

void where_to_tokens(const Generics& generics, TokenStream& out) {
  // Prints a `where` even without predicates, to stay as written;
  // `Generics::where_clause_to_tokens` would drop it.
  if (generics.where_clause) generics.where_clause->to_tokens(out);
}

}  // namespace

Span ItemStruct::span() const { return first_token_span(attrs, vis, struct_token); }
Span ItemEnum::span() const { return first_token_span(attrs, vis, enum_token); }
Span ItemUnion::span() const { return first_token_span(attrs, vis, union_token); }

void ItemStruct::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  vis.to_tokens(out);
  out.push_back(struct_token);
  out.push_back(ident);
  generics.to_tokens(out);
  if (fields.kind() == Fields::Kind::Named) {
    where_to_tokens(generics, out);
    fields.to_tokens(out);
  } else {
    // Unit structs take this branch too: their fields print nothing, so the clause follows the
    // generics directly, as in `struct S<T> where T: Copy;`. For a tuple struct the result is
    // `struct S<T>(T) where T: Copy;`.
    fields.to_tokens(out);
    where_to_tokens(generics, out);
  }
  opt(out, semi);
}

void ItemEnum::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  vis.to_tokens(out);
  out.push_back(enum_token);
  out.push_back(ident);
  generics.to_tokens(out);
  where_to_tokens(generics, out);
  group(out, Delimiter::Brace, brace, [&](TokenStream& in) { variants.to_tokens(in); });
}

void ItemUnion::to_tokens(TokenStream& out) const {
  attrs_to_tokens(attrs, out);
  vis.to_tokens(out);
  out.push_back(union_token);
  out.push_back(ident);
  generics.to_tokens(out);
  where_to_tokens(generics, out);
  fields.to_tokens(out);
}

// Leaves `kind_` as it was, so a caller has to set the new kind afterwards.
void DeriveInput::clear() {
  struct_ = ItemStruct();
  enum_ = ItemEnum();
  union_ = ItemUnion();
}

ItemStruct& DeriveInput::emplace_struct() {
  // Empties all three items, not just the current one, so that nothing from an earlier item
  // lingers in a member that is no longer live.
  clear();
  kind_ = Kind::Struct;
  return struct_;
}

ItemEnum& DeriveInput::emplace_enum() {
  clear();
  kind_ = Kind::Enum;
  return enum_;
}

ItemUnion& DeriveInput::emplace_union() {
  clear();
  kind_ = Kind::Union;
  return union_;
}

// The three items share these parts; each operation picks the item's own.
const Attributes& DeriveInput::attrs() const {
  // The union is the fallthrough, here and in the accessors below. A fourth kind would silently
  // read `union_` unless each of them gained a case. The reference points into this object.
  if (const ItemStruct* s = as_struct()) return s->attrs;
  if (const ItemEnum* e = as_enum()) return e->attrs;
  return union_.attrs;
}

const Visibility& DeriveInput::vis() const {
  if (const ItemStruct* s = as_struct()) return s->vis;
  if (const ItemEnum* e = as_enum()) return e->vis;
  return union_.vis;
}

const Ident& DeriveInput::ident() const {
  if (const ItemStruct* s = as_struct()) return s->ident;
  if (const ItemEnum* e = as_enum()) return e->ident;
  return union_.ident;
}

const Generics& DeriveInput::generics() const {
  if (const ItemStruct* s = as_struct()) return s->generics;
  if (const ItemEnum* e = as_enum()) return e->generics;
  return union_.generics;
}

Span DeriveInput::span() const {
  if (const ItemStruct* s = as_struct()) return s->span();
  if (const ItemEnum* e = as_enum()) return e->span();
  return union_.span();
}

void DeriveInput::to_tokens(TokenStream& out) const {
  // Returning the void call ends the function here; without it the empty union would be printed
  // after the struct.
  if (const ItemStruct* s = as_struct()) return s->to_tokens(out);
  if (const ItemEnum* e = as_enum()) return e->to_tokens(out);
  union_.to_tokens(out);
}

Span ItemImpl::span() const {
  // Same order as the printing below, so an `unsafe impl` starts at `unsafe` and a plain one at
  // `impl`.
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
  // `!` and `for` belong to the trait part, so an inherent impl such as `impl<T> S<T>` goes
  // straight to the self type, while `impl !Send for S` prints all three pieces.
  if (trait_path) {
    opt(out, bang);
    trait_path->to_tokens(out);
    opt(out, for_token);
  }
  self_ty.to_tokens(out);
  // Comes after the self type because the clause stands between the type and the body, away from
  // the generics that store it.
  if (generics.where_clause) generics.where_clause->to_tokens(out);
  out.push_back(brace.make(Delimiter::Brace, body));
}

}  // namespace morvane::syntax
