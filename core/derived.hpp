// The derive input as the framework sees it: the owned item, and views into it.
//
// `ItemInput` owns the struct, enum or union that the host passed to a derive: it is the
// `syntax::DeriveInput` the parser read, kept as it was read. Everything else here is a view:
// `Input` and `Derived<T, P>` are a couple of pointers into the one `ItemInput`, cheap to copy and
// pass by value, and valid as long as that `ItemInput` neither moves nor dies. `Derived` pairs a
// node with what it belongs to, so code working on a variant can always reach its enum and the
// whole input.
//
// The field views (`Fields`, `Field`, `FieldParent`) are in `core/field.hpp`.
#pragma once

#include <vector>

#include "syntax/ast.hpp"
#include "syntax/token.hpp"

namespace morvane::core {

// The owned derive input is the parsed item itself, and its items are the syntax tree's.
using ItemInput = syntax::DeriveInput;
using syntax::ItemEnum;
using syntax::ItemStruct;
using syntax::ItemUnion;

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

  // The fields of a struct, a union or a variant (defined for those three instances only).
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
Fields UnionDerived::fields() const;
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
