// Expression parsing cost against input size: a wide array of small arithmetic expressions
// (the tree stays shallow, so time per token must stay flat as the input grows) and a chain
// of additions as long as the depth bound allows (each node copies its own tokens, so this
// is the costliest shape per token that still parses).
#include "syntax/expr.hpp"

#include <benchmark/benchmark.h>

#include <string>

#include "syntax/lexer.hpp"

namespace {

using namespace morvane::syntax;

TokenStream lexed(const std::string& text) { return *lex_str(text); }

std::size_t count_tokens(const TokenStream& s) {
  std::size_t n = 0;
  for (const TokenTree& t : s) n += 1 + (t.group() ? count_tokens(t.group()->stream()) : 0);
  return n;
}

void run(benchmark::State& state, const TokenStream& tokens) {
  for (auto _ : state) {
    auto e = parse_expr(tokens);
    if (!e) state.SkipWithError("does not parse");
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count_tokens(tokens)));
}

void ExprWideArray(benchmark::State& state) {
  std::string text = "[";
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "a.b(1) + -c[2] * 3 as u8, ";
  text += "]";
  run(state, lexed(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ExprWideArray)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN);

void ExprLongChain(benchmark::State& state) {
  std::string text = "x";
  for (std::int64_t i = 0; i < state.range(0); ++i) text += " + x";
  run(state, lexed(text));
}
BENCHMARK(ExprLongChain)->Arg(16)->Arg(64)->Arg(120);

}  // namespace
