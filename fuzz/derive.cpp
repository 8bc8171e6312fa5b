// Fuzzes the `FromMeta` derive on any token stream. The host only ever hands it an item the
// compiler parsed, so a fatal stop is allowed only for input that is no derive input at all;
// for everything else the derive answers with tokens (the impl or compile errors) that print.
#include "codegen/lib.hpp"
#include "common/fatal.hpp"
#include "fuzz/common.hpp"
#include "syntax/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input is one derive's worth of texts, freed when it is done, as the host does.
  morvane::syntax::Symbol::Scope texts;
  using namespace morvane::syntax;
  TokenStream tokens;
  if (!morvane::fuzz::input_tokens(data, size, tokens)) return 0;
  const bool is_input = parse_derive_input(tokens).has_value();
  try {
    morvane::fuzz::check_prints(morvane::codegen::derive_from_meta(tokens));
  } catch (const morvane::Fatal&) {
    if (is_input) morvane::fuzz::fail("a fatal stop on a derive input");
  }
  return 0;
}
