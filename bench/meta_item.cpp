// Meta-item costs: converting an attribute into a meta item (a wide list of parameters and a
// deeply nested one), describing an item, and reading a field's `meta` attribute into `Naked`,
// the one conversion every derive call runs per field. Reading is linear in the tokens.
#include "core/from_meta/meta_item.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "codegen/naked.hpp"
#include "core/from_meta/from_meta.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"

namespace {

using namespace morvane;
using core::from_meta::MetaItem;

std::vector<syntax::Attribute> attributes(const std::string& text) {
  auto tokens = syntax::lex_str(text);
  if (!tokens) std::abort();
  auto attrs = syntax::parse_outer_attributes(*tokens);
  if (!attrs) std::abort();
  return std::move(attrs).value();
}

// `#[attr(p0 = 0, p1, "s2", ...)]` with `n` parameters of the three bare and keyed kinds.
std::string wide(int n) {
  std::string text = "#[attr(";
  for (int i = 0; i < n; ++i) {
    if (i % 3 == 0) text += "p" + std::to_string(i) + " = " + std::to_string(i) + ", ";
    if (i % 3 == 1) text += "p" + std::to_string(i) + ", ";
    if (i % 3 == 2) text += "\"s" + std::to_string(i) + "\", ";
  }
  return text + ")]";
}

// `#[attr(a(a(...(x)...)))]`, `depth` lists deep.
std::string nested(int depth) {
  std::string text = "#[attr(";
  for (int i = 0; i < depth; ++i) text += "a(";
  text += "x" + std::string(depth, ')');
  return text + ")]";
}

void BM_TryFromWide(benchmark::State& state) {
  auto attrs = attributes(wide(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto item = MetaItem::try_from(attrs.front().meta);
    benchmark::DoNotOptimize(item);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TryFromWide)->Arg(10)->Arg(100)->Arg(1000);

void BM_TryFromNested(benchmark::State& state) {
  auto attrs = attributes(nested(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto item = MetaItem::try_from(attrs.front().meta);
    benchmark::DoNotOptimize(item);
  }
}
BENCHMARK(BM_TryFromNested)->Arg(10)->Arg(100);

void BM_Description(benchmark::State& state) {
  auto attrs = attributes("#[attr(k = \"value\")]");
  auto item = MetaItem::try_from(attrs.front().meta);
  const MetaItem& kv = item->as_list()->items.front().item;
  for (auto _ : state) benchmark::DoNotOptimize(kv.description());
}
BENCHMARK(BM_Description);

void BM_NakedOneFromAttrs(benchmark::State& state) {
  auto attrs = attributes("#[doc = \"a field\"] #[meta(naked)]");
  for (auto _ : state) {
    auto naked = core::from_meta::one_from_attrs<codegen::Naked>("meta", attrs);
    benchmark::DoNotOptimize(naked);
  }
}
BENCHMARK(BM_NakedOneFromAttrs);

}  // namespace
