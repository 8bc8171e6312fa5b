// The views of the derive input.
#include "core/derived.hpp"

#include "core/field.hpp"

namespace morvane::core {

// --- Views -----------------------------------------------------------------------------------

Input::Input(const ItemInput& item) : item_(&item) {
  // Each view keeps `&item` as its parent and a node inside the item, so `item` must outlive this
  // object; a temporary would leave every view dangling.
  if (const ItemStruct* s = item.as_struct()) struct_ = StructDerived::from(*s, &item);
  if (const ItemEnum* e = item.as_enum()) enum_ = EnumDerived::from(*e, &item);
  if (const ItemUnion* u = item.as_union()) union_ = UnionDerived::from(*u, &item);
}

template <>
Fields StructDerived::fields() const {
  // `*this` is copied into the parent, so the result outlives this view but not the `ItemInput`
  // both point into.
  return Fields(FieldParent(*this), FieldsKind::from(node->fields));
}

template <>
Fields VariantDerived::fields() const {
  return Fields(FieldParent(*this), FieldsKind::from(node->fields));
}

template <>
Fields UnionDerived::fields() const {
  return Fields(FieldParent(*this), FieldsKind::from(node->fields));
}

template <>
std::vector<VariantDerived> EnumDerived::variants() const {
  std::vector<VariantDerived> out;
  out.reserve(node->variants.size());
  for (const syntax::Variant& variant : node->variants) {
    // Each variant carries its own copy of this enum view and points at its node in the tree, so
    // the vector may outlive the view it came from.
    out.push_back(VariantDerived::from(variant, *this));
  }
  return out;
}

}  // namespace morvane::core
