// Quasi-quoting cost: filling a template of about a hundred tokens, against lexing its text.
//
// `TemplateFill` is the steady state (the template was lexed on its first fill, long ago);
// `TemplateLexText` is what one fill would cost on top if templates were lexed on every use;
// `TemplateFirstUse` builds a fresh template and fills it once (lex, lowering and fill). The
// `lexes` counter of `TemplateFill` counts the templates lexed during its loop: 0.
#include "syntax/quote.hpp"

#include <benchmark/benchmark.h>

#include <string_view>

#include "syntax/lexer.hpp"

namespace {

using namespace morvane::syntax;

// The naked-field and keyed-field pieces of a generated conversion function.
constexpr std::string_view kText = R"(
    match __list.next() {
        Some(__i) if __i.is_bare() => { #FIELD = Some(<#TYPE>::from_meta(__i)?) },
        Some(__i) => return Err(__i.span().error("unexpected keyed parameter: expected literal or identifier")),
        None => return Err(__span.error(format!("missing expected parameter: `{}`", #NAME))),
    };
    if __name == #NAME {
        if #FIELD.is_some() { return Err(__span.error(format!("duplicate attribute parameter: {}", #NAME))); }
        #FIELD = Some(<#TYPE>::from_meta(__meta)?);
        continue;
    }
)";

std::size_t count_tokens(const TokenStream& stream) {
  std::size_t n = 0;
  for (const TokenTree& tree : stream) {
    n += tree.is_group() ? 2 + count_tokens(tree.group()->stream()) : 1;
  }
  return n;
}

TokenStream fill(const Template& t) {
  TokenStream ty{Punct('&', Span::from_index(3)), Ident("str", Span::from_index(4))};
  return t.fill(Span::from_index(1), {{"NAME", Literal::string("second")},
                                      {"FIELD", Ident("second", Span::from_index(2))},
                                      {"TYPE", ty}});
}

void TemplateFill(benchmark::State& state) {
  static const Template t{kText};
  std::size_t tokens = count_tokens(fill(t));
  const std::uint64_t lexed = Template::lex_count();
  for (auto _ : state) benchmark::DoNotOptimize(fill(t));
  state.counters["tokens"] = static_cast<double>(tokens);
  // Templates lexed while filling: zero, however many fills ran.
  state.counters["lexes"] = static_cast<double>(Template::lex_count() - lexed);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens));
}
BENCHMARK(TemplateFill);

void TemplateLexText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lex_str(kText));
}
BENCHMARK(TemplateLexText);

void TemplateFirstUse(benchmark::State& state) {
  for (auto _ : state) {
    Template t{kText};
    benchmark::DoNotOptimize(fill(t));
  }
}
BENCHMARK(TemplateFirstUse);

}  // namespace
