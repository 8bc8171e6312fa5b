// The exported derive table, and the `FromMeta` derive wired onto the derive framework: the
// trait template, the admitted shapes (structs with named fields, no generic parameter) and
// the mapper that carries the derive's fields callback.
#include "codegen/lib.hpp"

#include <array>

#include "codegen/from_meta.hpp"
#include "core/generator.hpp"
#include "core/mapper.hpp"
#include "syntax/quote.hpp"

namespace morvane::codegen {
namespace {

constexpr std::array<std::string_view, 1> kHelperAttributes = {"meta"};

const std::array<MacroEntry, 1> kMacros = {{
    {MacroKind::CustomDerive, "FromMeta", kHelperAttributes, &derive_from_meta},
}};

}  // namespace

std::span<const MacroEntry> exported_macros() { return kMacros; }

// `impl ::morvane::FromMeta`, every token at the call site.
syntax::TokenStream trait_template() {
  static const auto tmpl = "impl ::morvane::FromMeta"_template;
  return tmpl.fill(syntax::Span::call_site());
}

syntax::TokenStream derive_from_meta(syntax::TokenStream input) {
  // The template never changes: it is parsed on the first derive, and each derive copies it.
  // Its texts go to the fixed table, as it outlives the derive that makes it.
  static const core::TraitItem trait_item = [] {
    syntax::Symbol::Fixed fixed;
    return core::TraitItem::parse(trait_template());
  }();
  core::DeriveGenerator generator = core::DeriveGenerator::build_for(std::move(input), trait_item);
  generator.support(core::Support::NAMED_STRUCTS);
  generator.inner_mapper(core::MapperBuild::new_().try_fields_map(from_meta_function));
  return generator.to_tokens();
}

}  // namespace morvane::codegen
