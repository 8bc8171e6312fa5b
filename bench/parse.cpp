// Parser costs: a derive input of `n` fields with generic types and attributes (time per token
// should stay flat as `n` grows: parsing is linear), the same with deeply nested generic
// arguments, and the fixture of hard items. Counters report tokens per second.
#include "syntax/parse.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "syntax/lexer.hpp"

namespace {

using namespace morvane;

syntax::TokenStream lex(const std::string& text) {
  auto tokens = syntax::lex_str(text);
  if (!tokens) std::abort();
  return std::move(tokens).value();
}

std::size_t count_tokens(const syntax::TokenStream& s) {
  std::size_t n = 0;
  for (const syntax::TokenTree& t : s) n += 1 + (t.group() ? count_tokens(t.group()->stream()) : 0);
  return n;
}

// `struct S<'a, T: Clone + 'a> where T: Send { #[meta(naked)] pub f0: Vec<&'a T>, ... }`
std::string wide(int n) {
  std::string text =
      "#[derive(FromMeta)] pub struct S<'a, T: Clone + 'a, const N: usize = 3> where T: Send {";
  for (int i = 0; i < n; ++i)
    text += " #[meta(naked)] pub f" + std::to_string(i) + ": Option<HashMap<&'a str, [T; N]>>,";
  return text + " }";
}

// `struct S { x: Vec<Vec<...<u8>...>> }`, `depth` levels (below the nesting limit).
std::string deep(int depth) {
  std::string ty;
  for (int i = 0; i < depth; ++i) ty += "Vec<";
  ty += "u8" + std::string(depth, '>');
  return "struct S { x: " + ty + " }";
}

void run(benchmark::State& state, const syntax::TokenStream& tokens) {
  for (auto _ : state) {
    auto input = syntax::parse_derive_input(tokens);
    if (!input) std::abort();
    benchmark::DoNotOptimize(input);
  }
  state.counters["tokens"] = benchmark::Counter(
      static_cast<double>(count_tokens(tokens)) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ParseWideStruct(benchmark::State& state) {
  run(state, lex(wide(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_ParseWideStruct)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

void BM_ParseDeepGenerics(benchmark::State& state) {
  run(state, lex(deep(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_ParseDeepGenerics)->Arg(8)->Arg(32)->Arg(120);

void BM_ParsePrintFixture(benchmark::State& state) {
  std::ifstream in(std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/items.rs");
  std::stringstream text;
  text << in.rdbuf();
  syntax::TokenStream tokens = lex(text.str());
  for (auto _ : state) {
    syntax::TokenBuffer buffer(tokens);
    syntax::ParseStream input(buffer);
    syntax::TokenStream out;
    while (!input.is_empty()) {
      auto probe = input.fork();
      (void)syntax::parse_outer_attributes(probe);
      if (probe.peek_keyword("impl") || probe.peek_keyword("unsafe")) {
        auto item = syntax::parse_item_impl(input);
        if (!item) std::abort();
        item->to_tokens(out);
      } else {
        auto item = syntax::parse_derive_input(input);
        if (!item) std::abort();
        item->to_tokens(out);
      }
    }
    benchmark::DoNotOptimize(out);
  }
  state.counters["tokens"] = benchmark::Counter(
      static_cast<double>(count_tokens(tokens)) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParsePrintFixture);

}  // namespace
