// The `meta(naked)` field attribute's conversion, and the read of a field's flag.
#include "codegen/naked.hpp"

#include "core/from_meta/from_meta.hpp"

namespace morvane::codegen {

using core::from_meta::MetaItem;

diagnostics::Result<Naked> Naked::from_meta(const MetaItem& meta) {
  MetaItem::Items items = MORVANE_TRY(meta.list());
  if (!items.empty()) {
    syntax::Path path = MORVANE_TRY(items[0].path());
    if (path.is_ident("naked")) return Naked{.naked = true};
  }
  return unexpected(diagnostics::error(meta.span(), "expected `naked`"));
}

diagnostics::Result<bool> is_naked(std::span<const syntax::Attribute> attrs) {
  auto naked = MORVANE_TRY(core::from_meta::one_from_attrs<Naked>("meta", attrs));
  return naked && naked->naked;
}

}  // namespace morvane::codegen
