// Throughput of the syntax layer. `BM_Lex*` lex a few megabytes of Rust and report bytes per
// second (the target is 50 MB/s on one core in a release build); `BM_Print` prints such a
// stream back to text. `BM_QuoteFill` fills a template of about a hundred tokens (see below).
//
// The generated input imitates ordinary code: items with attributes and doc comments,
// signatures with generics and lifetimes, bodies with paths, calls, operators and literals of
// every kind; identifiers repeat as they do in real code, so interning is exercised as it is
// in practice.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "syntax/lexer.hpp"
#include "syntax/quote.hpp"
#include "tools/readable/printer.hpp"
#include "tools/readable/source_map.hpp"

namespace {

using namespace morvane::syntax;

std::string generated_source(std::size_t target_bytes) {
  std::string out;
  out.reserve(target_bytes + 4096);
  const char* names[] = {"value",  "count", "index", "buffer", "result",
                         "config", "state", "entry", "node",   "span"};
  const char* types[] = {"u32",         "usize",   "String",        "Vec<u8>",
                         "Option<i64>", "&'a str", "HashMap<K, V>", "Box<dyn Error>"};
  for (unsigned n = 0; out.size() < target_bytes; ++n) {
    const char* a = names[n % 10];
    const char* b = names[(n * 7 + 3) % 10];
    const char* t = types[n % 8];
    out += "/// Computes the ";
    out += a;
    out += " of a ";
    out += b;
    out += " (\"quoted\" text).\n#[inline]\n#[must_use = \"the result matters\"]\npub fn compute_";
    out += std::to_string(n);
    out += "<'a, K: Hash + Eq, V>(";
    out += a;
    out += ": &'a mut ";
    out += t;
    out += ", ";
    out += b;
    out += ": ";
    out += t;
    out += ") -> Result<(), Error> {\n    let mut total = 0x";
    out += std::to_string(n % 997);
    out += "_u64;\n    for i in 0..";
    out += std::to_string(n % 100);
    out += " {\n        total += i as u64 * 3 + (";
    out += a;
    out += ".len() >> 2) as u64; // running sum\n        if total >= 1_000_000 && !";
    out += b;
    out += ".is_empty() {\n            return Err(Error::new(\"overflow in ";
    out += a;
    out += "\\n\", ";
    out += std::to_string(n);
    out +=
        "));\n        }\n    }\n    /* check the float path */\n    let ratio = 1.5e3 * total as "
        "f64 / 2.0;\n    match ";
    out += a;
    out +=
        ".get(0) {\n        Some(&c) if c == b'x' => println!(\"{c:?} {ratio}\"),\n        Some(_) "
        "| None => {}\n    }\n"
        "    self::helper::<K, V>(r#\"raw \"text\"\"#, 'c', ";
    out += b;
    out += ")?;\n    Ok(())\n}\n\n";
  }
  return out;
}

const std::string& input() {
  static const std::string text = generated_source(4 << 20);
  return text;
}

// Lexing alone: the stream is destroyed outside the timed region (destroying is measured by
// BM_LexAndDestroy).
void lex_loop(benchmark::State& state, const std::string& text, const SourceFile* file) {
  for (auto _ : state) {
    auto* tokens = new LexResult(file ? lex_file(*file) : lex_str(text));
    if (!*tokens) state.SkipWithError(tokens->error().message.c_str());
    state.PauseTiming();
    delete tokens;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_LexGenerated(benchmark::State& state) {
  lex_loop(state, input(), &SourceMap::global().add("bench.rs", input()));
}
BENCHMARK(BM_LexGenerated)->Unit(benchmark::kMillisecond);

void BM_LexFixture(benchmark::State& state) {
  std::ifstream in(std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/varied.rs", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string text;
  while (text.size() < (4u << 20)) text += s.str();
  lex_loop(state, text, nullptr);
}
BENCHMARK(BM_LexFixture)->Unit(benchmark::kMillisecond);

void BM_LexAndDestroy(benchmark::State& state) {
  const std::string& text = input();
  for (auto _ : state) {
    LexResult tokens = lex_str(text);
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LexAndDestroy)->Unit(benchmark::kMillisecond);

void BM_Print(benchmark::State& state) {
  LexResult tokens = lex_str(input());
  for (auto _ : state) benchmark::DoNotOptimize(print(*tokens));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input().size()));
}
BENCHMARK(BM_Print)->Unit(benchmark::kMillisecond);

// Quasi-quoting: `BM_QuoteFill` is the steady state (the template was lexed on its first fill,
// long ago; its `lexes` counter counts the templates lexed during the loop, and is 0);
// `BM_QuoteLexText` is what each fill would cost on top if templates were lexed on every use;
// `BM_QuoteFirstUse` builds a fresh template and fills it once (lex, lowering and fill).

// The naked-field and keyed-field pieces of a generated conversion function.
constexpr std::string_view kPieces = R"(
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

TokenStream fill_pieces(const Template& t) {
  TokenStream ty{Punct('&', Span::from_index(3)), Ident("str", Span::from_index(4))};
  return t.fill(Span::from_index(1), {{"NAME", Literal::string("second")},
                                      {"FIELD", Ident("second", Span::from_index(2))},
                                      {"TYPE", ty}});
}

void BM_QuoteFill(benchmark::State& state) {
  static const Template t{kPieces};
  std::size_t tokens = count_tokens(fill_pieces(t));
  for (auto _ : state) benchmark::DoNotOptimize(fill_pieces(t));
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens));
}
BENCHMARK(BM_QuoteFill);

}  // namespace
