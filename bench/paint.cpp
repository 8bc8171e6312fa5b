// Painting and emission costs: time per operation, and heap allocations per operation (the
// `allocs` counter) from a counting global operator new in this binary. Writing a style's
// prefix and suffix, and painting a text without `Reapply`, must show zero allocations.
#include "paint/paint.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/counting_new.hpp"
#include "diagnostics/diagnostic.hpp"
#include "diagnostics/line.hpp"

namespace {

using namespace morvane;

// Runs `op` on a string whose capacity is reserved once, and reports allocations per run.
template <class Op>
void measure(benchmark::State& state, Op op) {
  std::string out;
  out.reserve(1024);
  const std::uint64_t before = bench::allocation_count();
  for (auto _ : state) {
    out.clear();
    op(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs"] = benchmark::Counter(
      static_cast<double>(bench::allocation_count() - before), benchmark::Counter::kAvgIterations);
}

void BM_StylePrefixSuffix(benchmark::State& state) {
  const paint::Style style =
      paint::DEFAULT.fg(paint::Color::rgb(255, 20, 30)).bg(paint::Color::indexed(208)) |
      paint::Attribute::Bold | paint::Attribute::Underline;
  measure(state, [&](std::string& out) {
    paint::Writer w(out);
    style.fmt_prefix(w);
    style.fmt_suffix(w);
  });
}
BENCHMARK(BM_StylePrefixSuffix);

void BM_PaintedText(benchmark::State& state) {
  const std::string text = "error occurred while deriving `FromMeta`";
  measure(state, [&](std::string& out) { append_to(out, paint::blue(text).bold()); });
}
BENCHMARK(BM_PaintedText);

void BM_PaintedReapply(benchmark::State& state) {
  const std::string text = "a\x1b[31mred\x1b[0m b\x1b[0m c";
  measure(state, [&](std::string& out) {
    append_to(out, paint::Painted(text, paint::Color::Red.bold() | paint::Quirk::Reapply));
  });
}
BENCHMARK(BM_PaintedReapply);

void BM_LineDisplay(benchmark::State& state) {
  const std::string text = "error occurred while deriving `FromMeta`";
  measure(state, [&](std::string& out) {
    diagnostics::Line(diagnostics::Level::Note, text).append_to(out);
  });
}
BENCHMARK(BM_LineDisplay);

void BM_LineParse(benchmark::State& state) {
  const std::string written =
      diagnostics::Line::joined(diagnostics::Level::Help, "some help text").to_string();
  measure(state,
          [&](std::string&) { benchmark::DoNotOptimize(diagnostics::Line::parse(written)); });
}
BENCHMARK(BM_LineParse);

void BM_EmitFailedDerive(benchmark::State& state) {
  const syntax::Span at = syntax::Span::from_index(7);
  measure(state, [&](std::string&) {
    auto tokens =
        diagnostics::error(at, "expected `,`")
            .span_note(syntax::Span::call_site(), "error occurred while deriving `FromMeta`")
            .emit_as_item_tokens();
    benchmark::DoNotOptimize(tokens.size());
  });
}
BENCHMARK(BM_EmitFailedDerive);

}  // namespace
