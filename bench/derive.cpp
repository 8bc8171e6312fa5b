// The cost of one `FromMeta` derive, from the item's tokens to the implementation's tokens,
// for structs of 1 to 1,000 fields: the time per field should stay flat as the struct grows.
#include <benchmark/benchmark.h>

#include <string>

#include "codegen/lib.hpp"
#include "syntax/lexer.hpp"

namespace {

using namespace morvane;

syntax::TokenStream struct_with_fields(int n) {
  std::string text = "/// Options.\npub struct Options {\n";
  for (int i = 0; i < n; ++i) {
    if (i % 3 == 0) text += "    #[meta(naked)]\n";
    text += "    pub field_" + std::to_string(i) + ": Option<Vec<u8>>,\n";
  }
  text += "}\n";
  return *syntax::lex_str(text);
}

void BM_DeriveFromMeta(benchmark::State& state) {
  syntax::TokenStream input = struct_with_fields(static_cast<int>(state.range(0)));
  codegen::derive_from_meta(input);  // the templates are lexed on their first use
  for (auto _ : state) benchmark::DoNotOptimize(codegen::derive_from_meta(input));
  state.SetItemsProcessed(state.iterations() * state.range(0));  // items = fields
}
BENCHMARK(BM_DeriveFromMeta)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
