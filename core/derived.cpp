// The owned derive input and its views.
#include "core/derived.hpp"

#include "core/field.hpp"

namespace morvane::core {

using syntax::Span;
using syntax::TokenStream;

namespace {

// Tries the parts in the order an item writes them, so the first one present holds the first
// token. `#[a] pub struct S` gives the span of `#[a]`, `pub struct S` that of `pub`, and `struct
// S` that of the keyword.
Span first_token_span(std::span<const syntax::Attribute> attrs, const syntax::Visibility& vis,
                      const syntax::Ident& keyword) {
  if (!attrs.empty()) return attrs.front().span();
  // An inherited visibility has no written token to point at, so it must be passed over in favour
  // of the keyword.
  if (vis.kind != syntax::Visibility::Kind::Inherited) return vis.span();
  return keyword.span();
}

// Kept apart from `generics.to_tokens` because a struct may need the clause on either side of its
// fields. Without a where clause nothing is written, so callers need no test of their own.
void where_to_tokens(const syntax::Generics& generics, TokenStream& out) {
  if (generics.where_clause) generics.where_clause->to_tokens(out);
}

}  // namespace

// --- Items -----------------------------------------------------------------------------------

Span ItemStruct::span() const { return first_token_span(attrs, vis, struct_token); }
Span ItemEnum::span() const { return first_token_span(attrs, vis, enum_token); }
Span ItemUnion::span() const { return first_token_span(attrs, vis, union_token); }

// The where clause stands before a brace list and after a parenthesis list, as the grammar
// puts it.
void ItemStruct::to_tokens(TokenStream& out) const {
  syntax::attrs_to_tokens(attrs, out);
  vis.to_tokens(out);
  out.push_back(struct_token);
  out.push_back(ident);
  generics.to_tokens(out);
  if (fields.kind() == syntax::Fields::Kind::Named) {
    where_to_tokens(generics, out);
    fields.to_tokens(out);
  } else {
    // Unit structs come through here as well, since only the `Named` kind is tested for.
    fields.to_tokens(out);
    where_to_tokens(generics, out);
  }
  // The semicolon has to come after the where clause, as in `struct S<T>(T) where T: Copy;`. It is
  // written only if the input had one.
  if (semi) out.push_back(*semi);
}

void ItemEnum::to_tokens(TokenStream& out) const {
  syntax::attrs_to_tokens(attrs, out);
  vis.to_tokens(out);
  out.push_back(enum_token);
  out.push_back(ident);
  generics.to_tokens(out);
  where_to_tokens(generics, out);
  // The variants go into a stream of their own because the brace group takes its whole content at
  // once; written straight to `out` they would stand outside the braces.
  TokenStream body;
  variants.to_tokens(body);
  out.push_back(brace.make(syntax::Delimiter::Brace, std::move(body)));
}

void ItemUnion::to_tokens(TokenStream& out) const {
  syntax::attrs_to_tokens(attrs, out);
  vis.to_tokens(out);
  out.push_back(union_token);
  out.push_back(ident);
  generics.to_tokens(out);
  where_to_tokens(generics, out);
  fields.to_tokens(out);
}

// --- ItemInput -------------------------------------------------------------------------------

ItemInput::ItemInput(ItemStruct item) : kind_(Kind::Struct), struct_(std::move(item)) {}
// Each constructor fills the member that goes with its `kind_` and leaves the other two
// default-built. The `as_` accessors return null for those two, so the empty items are not
// mistaken for input.
ItemInput::ItemInput(ItemEnum item) : kind_(Kind::Enum), enum_(std::move(item)) {}
ItemInput::ItemInput(ItemUnion item) : kind_(Kind::Union), union_(std::move(item)) {}
// Declaring the moves removes the implicit copies, so an item has one owner. A moved-from input
// keeps its `kind_` although its parts have been moved out.
ItemInput::ItemInput(ItemInput&&) noexcept = default;
ItemInput& ItemInput::operator=(ItemInput&&) noexcept = default;
ItemInput::~ItemInput() = default;

// Consumes `input`: its parts are moved out one by one, so the caller must not read it afterwards.
// The initializers are positional and must follow the member order of the item structs.
ItemInput ItemInput::from(syntax::DeriveInput&& input) {
  switch (input.kind()) {
    case syntax::DeriveInput::Kind::Struct: {
      // The case label has just established the kind, so the pointer is dereferenced without a
      // null test.
      syntax::DataStruct& data = *input.as_struct();
      return ItemInput(ItemStruct{std::move(input.attrs), std::move(input.vis),
                                  std::move(data.struct_token), std::move(input.ident),
                                  std::move(input.generics), std::move(data.fields),
                                  std::move(data.semi)});
    }
    case syntax::DeriveInput::Kind::Enum: {
      syntax::DataEnum& data = *input.as_enum();
      return ItemInput(ItemEnum{std::move(input.attrs), std::move(input.vis),
                                std::move(data.enum_token), std::move(input.ident),
                                std::move(input.generics), data.brace, std::move(data.variants)});
    }
    // Unions are built after the switch so that every path ends in a return. There is no
    // `default`, so a kind added later would also arrive there and be read as a union.
    case syntax::DeriveInput::Kind::Union:
      break;
  }
  syntax::DataUnion& data = *input.as_union();
  return ItemInput(ItemUnion{std::move(input.attrs), std::move(input.vis),
                             std::move(data.union_token), std::move(input.ident),
                             std::move(input.generics), std::move(data.fields)});
}

// The three items share these parts; each operation picks the item's own.
const syntax::Ident& ItemInput::ident() const {
  // When the first two accessors are null the kind must be `Union`, which is why `as_union()` is
  // dereferenced unchecked here and in the operations below.
  if (const ItemStruct* s = as_struct()) return s->ident;
  if (const ItemEnum* e = as_enum()) return e->ident;
  return as_union()->ident;
}

const syntax::Generics& ItemInput::generics() const {
  if (const ItemStruct* s = as_struct()) return s->generics;
  if (const ItemEnum* e = as_enum()) return e->generics;
  return as_union()->generics;
}

const syntax::Attributes& ItemInput::attrs() const {
  if (const ItemStruct* s = as_struct()) return s->attrs;
  if (const ItemEnum* e = as_enum()) return e->attrs;
  return as_union()->attrs;
}

Span ItemInput::span() const {
  if (const ItemStruct* s = as_struct()) return s->span();
  if (const ItemEnum* e = as_enum()) return e->span();
  return as_union()->span();
}

void ItemInput::to_tokens(TokenStream& out) const {
  if (const ItemStruct* s = as_struct()) return s->to_tokens(out);
  if (const ItemEnum* e = as_enum()) return e->to_tokens(out);
  as_union()->to_tokens(out);
}

// --- Views -----------------------------------------------------------------------------------

Input::Input(const ItemInput& item) : item_(&item) {
  // One of these three tests succeeds, and the other views keep the null node that `Input`'s
  // accessors check. The views point at `item` and not at this `Input`, so copying an `Input`
  // leaves them valid.
  if (const ItemStruct* s = item.as_struct()) struct_ = StructDerived::from(*s, &item);
  if (const ItemEnum* e = item.as_enum()) enum_ = EnumDerived::from(*e, &item);
  if (const ItemUnion* u = item.as_union()) union_ = UnionDerived::from(*u, &item);
}

template <>
Fields StructDerived::fields() const {
  // The parent is a copy of this view, so the returned `Fields` may outlive the `StructDerived` it
  // came from, though not the `ItemInput`.
  return Fields(FieldParent(*this), FieldsKind::from(node->fields));
}

template <>
Fields VariantDerived::fields() const {
  return Fields(FieldParent(*this), FieldsKind::from(node->fields));
}

template <>
std::vector<VariantDerived> EnumDerived::variants() const {
  std::vector<VariantDerived> out;
  out.reserve(node->variants.size());
  for (const syntax::Variant& variant : node->variants) {
    // Each variant view carries its own copy of the enum view, so a variant still reaches its enum
    // and the input after this `EnumDerived` is gone.
    out.push_back(VariantDerived::from(variant, *this));
  }
  return out;
}

}  // namespace morvane::core
