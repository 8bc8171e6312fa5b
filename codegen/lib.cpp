// The exported derive table. The derive function itself is built on the derive framework.
#include "codegen/lib.hpp"

#include <array>

namespace morvane::codegen {
namespace {

constexpr std::array<std::string_view, 1> kHelperAttributes = {"meta"};

const std::array<MacroEntry, 1> kMacros = {{
    {MacroKind::CustomDerive, "FromMeta", kHelperAttributes, &derive_from_meta},
}};

}  // namespace

std::span<const MacroEntry> exported_macros() { return kMacros; }

// TODO(derive): a stand-in until the framework lands; it answers every item with no tokens.
syntax::TokenStream derive_from_meta(syntax::TokenStream) { return {}; }

}  // namespace morvane::codegen
