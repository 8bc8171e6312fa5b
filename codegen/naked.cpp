// The `meta(naked)` field attribute's conversion.
#include "codegen/naked.hpp"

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

}  // namespace morvane::codegen
