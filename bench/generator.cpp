// Derive framework costs: one whole derive call (parse the template and the item, check, map,
// assemble) for a struct of `n` fields and an enum of `n` variants. The field callback writes a
// few tokens per field, about what a real derive does. The parse of the item alone is measured
// too: the difference is the framework's own cost, and every line is linear in the item.
#include "core/generator.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/field.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"

namespace {

using namespace morvane;
using core::DeriveGenerator;
using core::Field;
using core::MapperBuild;
using core::Support;
using syntax::TokenStream;

TokenStream lex(const std::string& text) {
  auto tokens = syntax::lex_str(text);
  if (!tokens) std::abort();
  return std::move(tokens).value();
}

// `struct S<'a, T: Clone> where T: Default { f0: &'a T, #[meta(naked)] f1: Vec<T>, ... }`.
std::string wide_struct(int n) {
  std::string text = "pub struct S<'a, T: Clone> where T: Default {";
  for (int i = 0; i < n; ++i) {
    if (i % 2) text += " #[meta(naked)]";
    text += " f" + std::to_string(i) + (i % 2 ? ": Vec<T>," : ": &'a T,");
  }
  return text + " }";
}

// `enum E { V0(u8, u16), V1 { x: u8 }, V2, ... }`.
std::string wide_enum(int n) {
  std::string text = "enum E {";
  for (int i = 0; i < n; ++i) {
    const char* body[] = {"(u8, u16),", " { x: u8 },", ","};
    text += " V" + std::to_string(i) + body[i % 3];
  }
  return text + " }";
}

MapperBuild field_mapper() {
  return MapperBuild::new_().try_field_map([](MapperBuild&, Field field) {
    TokenStream out{field.match_ident(), syntax::Punct(';', syntax::Span::call_site())};
    return core::Result<TokenStream>(std::move(out));
  });
}

void derive(benchmark::State& state, const TokenStream& item, Support support) {
  const TokenStream trait_template = lex("impl<'x> ::morvane::Scan<'x>");
  for (auto _ : state) {
    auto gen = DeriveGenerator::build_for(item, trait_template);
    gen.support(support).inner_mapper(field_mapper()).replace_generic(0, 0);
    TokenStream out = gen.to_tokens();
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(state.range(0));
}

void BM_DeriveStruct(benchmark::State& state) {
  const TokenStream item = lex(wide_struct(static_cast<int>(state.range(0))));
  derive(state, item, Support::NAMED_STRUCTS | Support::LIFETIME_GENERICS | Support::TYPE_GENERICS);
}
BENCHMARK(BM_DeriveStruct)->RangeMultiplier(8)->Range(8, 4096)->Complexity(benchmark::oN);

void BM_DeriveEnum(benchmark::State& state) {
  const TokenStream item = lex(wide_enum(static_cast<int>(state.range(0))));
  derive(state, item, Support::ENUMS);
}
BENCHMARK(BM_DeriveEnum)->RangeMultiplier(8)->Range(8, 4096)->Complexity(benchmark::oN);

// The parse alone, for comparison: what the derive call costs beyond it is the framework's.
void BM_ParseStructOnly(benchmark::State& state) {
  const TokenStream item = lex(wide_struct(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto parsed = syntax::parse_derive_input(item);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseStructOnly)->RangeMultiplier(8)->Range(8, 4096)->Complexity(benchmark::oN);

}  // namespace
