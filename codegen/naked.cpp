// The `meta(naked)` field attribute's conversion, and the read of a field's flag.
#include "codegen/naked.hpp"

#include "core/from_meta/from_meta.hpp"

namespace morvane::codegen {

using core::from_meta::MetaItem;

diagnostics::Result<Naked> Naked::from_meta(const MetaItem& meta) {
  MORVANE_TRY_ASSIGN(MetaItem::Items items, meta.list());
  if (!items.empty()) {
    MORVANE_TRY_ASSIGN(syntax::Path path, items[0].path());
    if (path.is_ident("naked")) return Naked{.naked = true};
  }
  return unexpected(diagnostics::error(meta.span(), "expected `naked`"));
}

diagnostics::Result<bool> is_naked(std::span<const syntax::Attribute> attrs) {
  // Most fields have no attribute, and no attribute is no `Naked` value: not naked.
  if (attrs.empty()) return false;
  MORVANE_TRY_ASSIGN(auto naked, core::from_meta::one_from_attrs<Naked>("meta", attrs));
  return naked && naked->naked;
}

}  // namespace morvane::codegen
