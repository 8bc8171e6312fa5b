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

struct DataStruct {
  MORVANE_ITEM_NODE_MEMBERS(DataStruct);

  Ident struct_token{Symbol(), Span()};
  Fields fields;
  std::optional<Punct> semi;
};

struct DataEnum {
  MORVANE_ITEM_NODE_MEMBERS(DataEnum);

  Ident enum_token{Symbol(), Span()};
  DelimSpan brace;
  Punctuated<Variant> variants;
};

struct DataUnion {
  MORVANE_ITEM_NODE_MEMBERS(DataUnion);

  Ident union_token{Symbol(), Span()};
  FieldsNamed fields;
};

// A struct, enum or union as a derive receives it. Its data is a kind and the payload of that
// kind (the other two stay empty).
struct DeriveInput {
  MORVANE_ITEM_NODE_MEMBERS(DeriveInput);

  enum class Kind : std::uint8_t { Struct, Enum, Union };
  Attributes attrs;
  Visibility vis;
  Ident ident{Symbol(), Span()};
  Generics generics;

  Kind kind() const { return kind_; }
  const DataStruct* as_struct() const { return kind_ == Kind::Struct ? &struct_ : nullptr; }
  const DataEnum* as_enum() const { return kind_ == Kind::Enum ? &enum_ : nullptr; }
  const DataUnion* as_union() const { return kind_ == Kind::Union ? &union_ : nullptr; }
  DataStruct* as_struct() { return kind_ == Kind::Struct ? &struct_ : nullptr; }
  DataEnum* as_enum() { return kind_ == Kind::Enum ? &enum_ : nullptr; }
  DataUnion* as_union() { return kind_ == Kind::Union ? &union_ : nullptr; }
  // Makes this item an enum or a union with empty data, for a parser to fill (a default item
  // is a struct).
  DataEnum& emplace_enum();
  DataUnion& emplace_union();

  Span span() const;
  // The whole item as written, the where clause at its place (before the fields of a
  // struct with named fields, an enum or a union; after the fields of a tuple struct).
  void to_tokens(TokenStream& out) const;

 private:
  // Empties the data of every kind, before one is made.
  void clear_data();

  Kind kind_ = Kind::Struct;
  DataStruct struct_;
  DataEnum enum_;
  DataUnion union_;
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
