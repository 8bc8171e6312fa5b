// The cost of one `FromMeta` derive, from the item's tokens to the implementation's tokens,
// for structs of 1 to 1,000 fields: the time per field (`items_per_second` counts fields) and
// per output token should stay flat as the struct grows. `tokens` is the size of one
// expansion (every tree, a group's content included). What a user waits for is the derive
// inside rustc: bench/rustc.
#include <benchmark/benchmark.h>

#include <cstdint>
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

std::size_t count_trees(const syntax::TokenStream& stream) {
  std::size_t n = stream.size();
  for (const syntax::TokenTree& tree : stream) {
    if (const syntax::Group* group = tree.group()) n += count_trees(group->stream());
  }
  return n;
}

void BM_DeriveFromMeta(benchmark::State& state) {
  syntax::TokenStream input = struct_with_fields(static_cast<int>(state.range(0)));
  // The templates are lexed on their first use, here, before the timing starts.
  const double tokens = static_cast<double>(count_trees(codegen::derive_from_meta(input)));
  for (auto _ : state) benchmark::DoNotOptimize(codegen::derive_from_meta(input));
  state.SetItemsProcessed(state.iterations() * state.range(0));  // items = fields
  state.counters["tokens"] = tokens;
  state.counters["tokens_per_second"] =
      benchmark::Counter(tokens, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DeriveFromMeta)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
