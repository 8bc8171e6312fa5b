// Items: the struct, enum or union a derive receives, with its fields and variants, and an impl
// item, as `syntax/parse/item.cpp` reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "syntax/ast/attr.hpp"
#include "syntax/ast/expr.hpp"
#include "syntax/ast/generics.hpp"
#include "syntax/ast/type.hpp"

namespace morvane::syntax {

// ---- items -----------------------------------------------------------------------------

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

// `struct S<..> where .. { .. }`, `struct S(..) where ..;`, `struct S;`, as written.
struct ItemStruct {
  MORVANE_ITEM_NODE_MEMBERS(ItemStruct);

  Attributes attrs;
  Visibility vis;
  Ident struct_token{Symbol(), Span()};
  Ident ident{Symbol(), Span()};
  Generics generics;
  Fields fields;
  std::optional<Punct> semi;

  Span span() const;
  // The where clause stands before a brace list and after a parenthesis list, as the grammar
  // puts it.
  void to_tokens(TokenStream& out) const;
};

// `enum E<..> where .. { A, B(..), C { .. } = 3 }`, as written.
struct ItemEnum {
  MORVANE_ITEM_NODE_MEMBERS(ItemEnum);

  Attributes attrs;
  Visibility vis;
  Ident enum_token{Symbol(), Span()};
  Ident ident{Symbol(), Span()};
  Generics generics;
  DelimSpan brace;
  Punctuated<Variant> variants;

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// `union U<..> where .. { .. }`, as written.
struct ItemUnion {
  MORVANE_ITEM_NODE_MEMBERS(ItemUnion);

  Attributes attrs;
  Visibility vis;
  Ident union_token{Symbol(), Span()};
  Ident ident{Symbol(), Span()};
  Generics generics;
  FieldsNamed fields;

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

// A struct, enum or union as a derive receives it: the parser reads it into its place here,
// and the derive framework (`core/derived.hpp`, as `ItemInput`) works on it as it is. A kind
// and a member for each kind, only the kind's own one set (the others stay empty): no
// `std::variant`, whose special members and visits every holder would compile.
class DeriveInput {
 public:
  MORVANE_ITEM_NODE_MEMBERS(DeriveInput);

  enum class Kind : std::uint8_t { Struct, Enum, Union };

  Kind kind() const { return kind_; }
  // Null when the item is of another kind.
  const ItemStruct* as_struct() const { return kind_ == Kind::Struct ? &struct_ : nullptr; }
  const ItemEnum* as_enum() const { return kind_ == Kind::Enum ? &enum_ : nullptr; }
  const ItemUnion* as_union() const { return kind_ == Kind::Union ? &union_ : nullptr; }
  ItemStruct* as_struct() { return kind_ == Kind::Struct ? &struct_ : nullptr; }
  ItemEnum* as_enum() { return kind_ == Kind::Enum ? &enum_ : nullptr; }
  ItemUnion* as_union() { return kind_ == Kind::Union ? &union_ : nullptr; }
  // Makes this an empty item of that kind, for a parser to fill; the item it was is dropped.
  ItemStruct& emplace_struct();
  ItemEnum& emplace_enum();
  ItemUnion& emplace_union();

  // What the three items share, read from the item's own.
  const Attributes& attrs() const;
  const Visibility& vis() const;
  const Ident& ident() const;
  const Generics& generics() const;

  // The span of the item's first token (its first attribute, visibility or keyword).
  Span span() const;
  // The whole item as written.
  void to_tokens(TokenStream& out) const;

 private:
  // Empties every kind's item, before one is made.
  void clear();

  Kind kind_ = Kind::Struct;
  ItemStruct struct_;
  ItemEnum enum_;
  ItemUnion union_;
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

}  // namespace morvane::syntax
