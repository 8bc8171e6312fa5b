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

namespace {

// Whether `ident` is the plain (not raw) identifier `word`, compared as interned symbols: one
// integer test instead of a text compare, for a question asked of every attribute of every
// field. Equal texts intern to equal symbols, so this is `is_ident(word)`.
bool is_word(const syntax::Ident* ident, syntax::Symbol word) {
  return ident && !ident->is_raw() && ident->symbol() == word;
}

}  // namespace

diagnostics::Result<bool> is_naked(std::span<const syntax::Attribute> attrs) {
  // A derive asks this of every field, and nearly every field has no attribute or exactly
  // `#[meta(naked)]`. Both are decided here without building the attribute's path or meta
  // item: with no attribute there is nothing to read, and a lone `meta(naked)` is a list whose
  // first (only) item is the path `naked`. Every other shape, each failure among them, takes
  // the general read.
  if (attrs.empty()) return false;
  // Interned once per process (a thread-safe static), into the fixed table.
  static const syntax::Symbol meta = syntax::Symbol::intern_fixed("meta");
  static const syntax::Symbol naked_word = syntax::Symbol::intern_fixed("naked");
  if (attrs.size() == 1 && is_word(attrs[0].path().get_ident(), meta)) {
    const syntax::MetaList* list = attrs[0].meta.list();
    if (list && list->delimiter == syntax::Delimiter::Parenthesis && list->tokens.size() == 1 &&
        is_word(list->tokens[0].ident(), naked_word))
      return true;
  }
  auto naked = MORVANE_TRY(core::from_meta::one_from_attrs<Naked>("meta", attrs));
  return naked && naked->naked;
}

}  // namespace morvane::codegen
