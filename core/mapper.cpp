// Dispatch of `MapperBuild` and the six default mappings.
#include "core/mapper.hpp"

#include "common/fatal.hpp"
#include "syntax/quote.hpp"

namespace morvane::core {
namespace {

using syntax::Delimiter;
using syntax::Group;
using syntax::Ident;
using syntax::Span;
using syntax::TokenStream;

// Runs `slot`'s callback with the slot left empty, or the level's default when there is none.
// The guard puts the callback back even when the call unwinds with a fatal stop.
template <class Fn, class Arg, class Default>
Result<TokenStream> dispatch(MapperBuild& self, Fn& slot, Arg arg, Default run_default) {
  // The callback lives in this local for the length of the call, so a nested call of the same
  // level finds the slot empty and falls to the default.
  Fn callback = std::move(slot);
  // Assigning a fresh value makes the slot empty whatever state the move left it in.
  slot = Fn();
  // Returning before the guard exists is fine, as an empty slot has nothing to put back.
  if (!callback) return run_default(self, std::move(arg));
  // The guard holds references to both objects and is declared after `callback`, so it is
  // destroyed first and moves from a callback that is still alive.
  struct PutBack {
    Fn& slot;
    Fn& callback;
    ~PutBack() { slot = std::move(callback); }
  } put_back{slot, callback};
  return callback(self, std::move(arg));
}

}  // namespace

MapperBuild::MapperBuild() = default;
MapperBuild::MapperBuild(MapperBuild&&) noexcept = default;
MapperBuild::~MapperBuild() = default;

Result<TokenStream> MapperBuild::map_input(Input input) {
  // A failure at the input level returns here, so the output callback sees only successful
  // results. That callback belongs to `map_input` alone: calling another level directly returns
  // its tokens without it.
  MORVANE_TRY_ASSIGN(TokenStream tokens, dispatch(*this, input_, input, input_default));
  return dispatch(
      *this, output_, std::move(tokens),
      [](MapperBuild&, TokenStream unchanged) -> Result<TokenStream> { return unchanged; });
}

Result<TokenStream> MapperBuild::map_struct(StructDerived data) {
  return dispatch(*this, struct_, data, struct_default);
}

Result<TokenStream> MapperBuild::map_enum(EnumDerived data) {
  return dispatch(*this, enum_, data, enum_default);
}

Result<TokenStream> MapperBuild::map_variant(VariantDerived variant) {
  return dispatch(*this, variant_, variant, variant_default);
}

Result<TokenStream> MapperBuild::map_fields(Fields fields) {
  return dispatch(*this, fields_, fields, fields_default);
}

Result<TokenStream> MapperBuild::map_field(Field field) {
  return dispatch(*this, field_, field, field_default);
}

// --- Default mappings -----------------------------------------------------------------------

Result<TokenStream> input_default(Mapper& mapper, Input input) {
  if (const StructDerived* data = input.as_struct()) return mapper.map_struct(*data);
  if (const EnumDerived* data = input.as_enum()) return mapper.map_enum(*data);
  // Nothing is returned after this call, so it relies on `fatal` not returning.
  fatal("not implemented: union mapping is unimplemented");
}

Result<TokenStream> struct_default(Mapper& mapper, StructDerived data) {
  return mapper.map_fields(data.fields());
}

Result<TokenStream> variant_default(Mapper& mapper, VariantDerived variant) {
  return mapper.map_fields(variant.fields());
}

Result<TokenStream> field_default(Mapper&, Field) { return TokenStream(); }

Result<TokenStream> fields_default(Mapper& mapper, Fields fields) {
  TokenStream content;
  for (Field field : fields.iter()) {
    MORVANE_TRY_ASSIGN(auto tokens, mapper.map_field(field));
    // Nothing is put between the tokens of two fields, so a field callback must supply any comma
    // or semicolon itself.
    content.extend(std::move(tokens));
  }
  // The group is made even when there are no fields or no field yielded tokens: a struct mapped
  // without any callbacks gives `{}`.
  return TokenStream{Group(Delimiter::Brace, std::move(content))};
}

Result<TokenStream> enum_default(Mapper& mapper, EnumDerived data) {
  // Every variant is mapped before any token is written, so the first failure is the result.
  std::vector<VariantDerived> variants = data.variants();
  std::vector<TokenStream> mapped;
  mapped.reserve(variants.size());
  for (VariantDerived variant : variants) {
    MORVANE_TRY_ASSIGN(auto item, mapper.map_variant(variant));
    mapped.push_back(std::move(item));
  }

  // `names`, `patterns` and `mapped` run in parallel: entry i of each belongs to `variants[i]`.
  // Skipping a variant in one loop but not the other would pair a pattern with the wrong body.
  std::vector<Ident> names;
  std::vector<TokenStream> patterns;
  names.reserve(variants.size());
  patterns.reserve(variants.size());
  for (VariantDerived variant : variants) {
    names.push_back(variant->ident);
    patterns.push_back(variant.fields().match_tokens());
  }
  // The template is a function-local static, so it is set up on the first call and reused
  // afterwards.
  static const auto kMatch = R"(
      match self { #( #ENUM :: #VARIANT #PATTERN => { #BODY } ),* }
  )"_template;
  // `ENUM` is one value repeated in every arm, while the three lists advance together, one entry
  // per arm. For variants A and B this gives two arms with one comma between them.
  return kMatch.fill(Span::call_site(), {{"ENUM", data.parent->ident()},
                                         {"VARIANT", names},
                                         {"PATTERN", patterns},
                                         {"BODY", mapped}});
}

}  // namespace morvane::core
