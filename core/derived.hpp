// The derive input as the framework sees it: the owned item, and views into it.
//
// `ItemInput` owns the struct, enum or union that the host passed to a derive, moved over
// from the parsed `syntax::DeriveInput` without checking, adding or dropping anything.
// Everything else here is a view: `Input` and `Derived<T, P>` are a couple of pointers into
// the one `ItemInput`, cheap to copy and pass by value, and valid as long as that `ItemInput`
// neither moves nor dies. `Derived` pairs a node with what it belongs to, so code working on a
// variant can always reach its enum and the whole input.
//
// The field views (`Fields`, `Field`, `FieldParent`) are in `core/field.hpp`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "syntax/ast.hpp"
#include "syntax/token.hpp"

namespace morvane::core {

// `struct S<..> where .. { .. }`, `struct S(..) where ..;`, `struct S;`, as written.
struct ItemStruct {
  syntax::Attributes attrs;
  syntax::Visibility vis;
  syntax::Ident struct_token{syntax::Symbol(), syntax::Span()};
  syntax::Ident ident{syntax::Symbol(), syntax::Span()};
  syntax::Generics generics;
  syntax::Fields fields;
  std::optional<syntax::Punct> semi;

  syntax::Span span() const;
  void to_tokens(syntax::TokenStream& out) const;
};

// `enum E<..> where .. { A, B(..), C { .. } = 3 }`, as written.
struct ItemEnum {
  syntax::Attributes attrs;
  syntax::Visibility vis;
  syntax::Ident enum_token{syntax::Symbol(), syntax::Span()};
  syntax::Ident ident{syntax::Symbol(), syntax::Span()};
  syntax::Generics generics;
  syntax::DelimSpan brace;
  syntax::Punctuated<syntax::Variant> variants;

  syntax::Span span() const;
  void to_tokens(syntax::TokenStream& out) const;
};

// `union U<..> where .. { .. }`, as written.
struct ItemUnion {
  syntax::Attributes attrs;
  syntax::Visibility vis;
  syntax::Ident union_token{syntax::Symbol(), syntax::Span()};
  syntax::Ident ident{syntax::Symbol(), syntax::Span()};
  syntax::Generics generics;
  syntax::FieldsNamed fields;

  syntax::Span span() const;
  void to_tokens(syntax::TokenStream& out) const;
};

// The owned derive input: one of the three items.
class ItemInput {
 public:
  enum class Kind : std::uint8_t { Struct, Enum, Union };

  explicit ItemInput(ItemStruct item);
  explicit ItemInput(ItemEnum item);
  explicit ItemInput(ItemUnion item);
  // Out of line: the item's members are whole syntax trees.
  ItemInput(ItemInput&&) noexcept;
  ItemInput& operator=(ItemInput&&) noexcept;
  ~ItemInput();
  // Moves the parts of a parsed derive input over.
  static ItemInput from(syntax::DeriveInput&& input);

  Kind kind() const { return kind_; }
  // Null when the item is of another kind.
  const ItemStruct* as_struct() const { return kind_ == Kind::Struct ? &struct_ : nullptr; }
  const ItemEnum* as_enum() const { return kind_ == Kind::Enum ? &enum_ : nullptr; }
  const ItemUnion* as_union() const { return kind_ == Kind::Union ? &union_ : nullptr; }

  const syntax::Ident& ident() const;
  const syntax::Generics& generics() const;
  const syntax::Attributes& attrs() const;

  // The span of the item's first token (its first attribute, visibility or keyword).
  syntax::Span span() const;
  // The whole item as written.
  void to_tokens(syntax::TokenStream& out) const;

 private:
  // The kind and a member for each kind, only `kind_`'s own set (no `std::variant`, whose
  // special members every user of the input would compile).
  Kind kind_;
  ItemStruct struct_;
  ItemEnum enum_;
  ItemUnion union_;
};

class Fields;

// A syntax node together with what it belongs to. By default the parent is the whole input.
template <class T, class P = const ItemInput*>
struct Derived {
  const T* node;
  P parent;

  static Derived from(const T& node, P parent) { return Derived{&node, parent}; }

  const T& operator*() const { return *node; }
  const T* operator->() const { return node; }
  void to_tokens(syntax::TokenStream& out) const { node->to_tokens(out); }

  // The fields of a struct or of a variant (defined for those two instances only).
  Fields fields() const;
  // The variants of an enum in declaration order (defined for the enum instance only).
  std::vector<Derived<syntax::Variant, Derived>> variants() const;
};

using StructDerived = Derived<ItemStruct>;
using EnumDerived = Derived<ItemEnum>;
using UnionDerived = Derived<ItemUnion>;
using VariantDerived = Derived<syntax::Variant, EnumDerived>;

template <>
Fields StructDerived::fields() const;
template <>
Fields VariantDerived::fields() const;
template <>
std::vector<VariantDerived> EnumDerived::variants() const;

// The view of the whole input: the item's `Derived`, whose parent is the `ItemInput`.
class Input {
 public:
  using Kind = ItemInput::Kind;

  explicit Input(const ItemInput& item);

  Kind kind() const { return item_->kind(); }
  // Null when the input is of another kind.
  const StructDerived* as_struct() const { return struct_.node ? &struct_ : nullptr; }
  const EnumDerived* as_enum() const { return enum_.node ? &enum_ : nullptr; }
  const UnionDerived* as_union() const { return union_.node ? &union_ : nullptr; }

  // The `ItemInput`, so `input->ident()` and `input->generics()` read the item.
  const ItemInput& operator*() const { return *item_; }
  const ItemInput* operator->() const { return item_; }
  void to_tokens(syntax::TokenStream& out) const { item_->to_tokens(out); }

 private:
  const ItemInput* item_;
  // The view of the item's kind; the other two have a null node.
  StructDerived struct_{};
  EnumDerived enum_{};
  UnionDerived union_{};
};

}  // namespace morvane::core
