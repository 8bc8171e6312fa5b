// The exported derive: the table the host bridge reads, and the `FromMeta` derive function.
#pragma once

#include <span>
#include <string_view>

#include "syntax/token.hpp"

namespace morvane::codegen {

// Expands `#[derive(FromMeta)]`: the item's tokens (less the derive attribute) in, the tokens
// inserted after the item out. Failures come back as compile-error invocations; a fatal stop
// (a programming error, never caused by the user's source) throws `morvane::Fatal`.
syntax::TokenStream derive_from_meta(syntax::TokenStream input);

enum class MacroKind { CustomDerive };

// One entry of the exported table of procedural macros.
struct MacroEntry {
  MacroKind kind;
  std::string_view trait_name;
  std::span<const std::string_view> helper_attributes;
  syntax::TokenStream (*function)(syntax::TokenStream);
};

// The table the host bridge exports: one custom derive, `FromMeta`, with the helper `meta`.
std::span<const MacroEntry> exported_macros();

}  // namespace morvane::codegen
