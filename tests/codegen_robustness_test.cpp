// The derive on items that hold token trees nested far beyond the parser's limit where the
// grammar keeps tokens unparsed (attribute arguments, macro types, block lengths): the
// expansion is made and printed without native recursion over those trees. And on the deepest
// items the parser takes: what follows the parse fits in the stack the parse was allowed.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "codegen/lib.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "tools/readable/print.hpp"

namespace morvane::codegen {
namespace {

TEST(DeriveRobustness, DeepUnparsedTokensPassThrough) {
  const int depth = 100'000;
  const std::string deep = std::string(depth, '(') + std::string(depth, ')');
  const std::string cases[] = {
      "struct S { #[other(" + deep + ")] a: u8 }",
      "#[other(" + deep + ")] struct S { a: u8 }",
      "struct S { a: m!(" + deep + ") }",
      "struct S { a: [u8; { " + deep + " }] }",
  };
  for (const std::string& source : cases) {
    syntax::LexResult tokens = syntax::lex_str(source);
    ASSERT_TRUE(tokens) << source.substr(0, 30);
    std::string expansion = syntax::to_rust_text(derive_from_meta(*tokens));
    EXPECT_NE(expansion.find("::morvane::FromMeta for S {"), std::string::npos)
        << source.substr(0, 30) << ": " << expansion.substr(0, 200);
  }
}

// The derive runs on the compiler's thread, some of whose stack is taken when a macro is entered
// (bench/README.md measures it inside rustc). The parser stops at its stack budget, and every later
// walk over the parsed item (the generator's reads of the fields, the printer, the destructors)
// must take less than the parse did. So the deepest item of each form that parses derives on a
// stack of the budget plus a little, and one level deeper is an error at the item.
struct Run {
  const std::string* source;
  std::string expansion;
};

void* derive_on_thread(void* arg) {
  Run& run = *static_cast<Run*>(arg);
  syntax::LexResult tokens = syntax::lex_str(*run.source);
  if (tokens) run.expansion = syntax::to_rust_text(derive_from_meta(std::move(*tokens)));
  return nullptr;
}

// The expansion of `source`, derived on a thread of `stack` bytes (a crash if it needs more).
std::string derive_with_stack(const std::string& source, std::size_t stack) {
  Run run{&source, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attr, derive_on_thread, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return run.expansion;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DeriveRobustness, TheDeepestItemThatParsesDerivesWithinTheParsersStack) {
  // The heaviest forms per level: of types, of generic arguments, of bounds, of expressions.
  struct Form {
    const char* name;
    std::string (*type)(int depth);
  };
  const Form forms[] = {
      {"parentheses", [](int n) { return repeat("(", n) + "u8" + repeat(")", n); }},
      {"references", [](int n) { return repeat("&", n) + "u8"; }},
      {"generic paths", [](int n) { return repeat("Vec<", n) + "u8" + repeat(">", n); }},
      {"qualified paths", [](int n) { return repeat("<", n) + "u8" + repeat(" as A>::B", n); }},
      {"fn pointers", [](int n) { return repeat("fn(", n) + "u8" + repeat(")", n); }},
      {"bindings", [](int n) { return repeat("I<Item = ", n) + "u8" + repeat(">", n); }},
      {"trait objects", [](int n) { return repeat("Box<dyn Fn(", n) + "u8" + repeat(")>", n); }},
      {"parenthesized length",
       [](int n) { return "[u8; " + repeat("(", n) + "1" + repeat(")", n) + "]"; }},
      {"length of calls",
       [](int n) { return "[u8; " + repeat("f(", n) + "1" + repeat(")", n) + "]"; }},
      {"length of structs",
       [](int n) { return "[u8; " + repeat("S { a: ", n) + "1" + repeat(" }", n) + ".a]"; }},
      {"length of closures", [](int n) { return "[u8; " + repeat("|| ", n) + "1]"; }},
  };
  // A thread with room for the budget, the reserve kept at its end, and 1 MiB for what calls
  // the parse: what parses within the budget there derives too.
  const std::size_t stack = syntax::ParseStream::kStackBudget + syntax::ParseStream::kStackReserve +
                            (std::size_t{1} << 20);
  for (const Form& form : forms) {
    auto item = [&](int depth) { return "struct S { a: " + form.type(depth) + " }"; };
    auto parses = [&](int depth) {
      syntax::LexResult tokens = syntax::lex_str(item(depth));
      return tokens && syntax::parse_derive_input(*tokens).has_value();
    };
    int deepest = 1;
    int refused = syntax::ParseStream::kMaxNesting + 1;
    ASSERT_TRUE(parses(deepest)) << form.name;
    ASSERT_FALSE(parses(refused)) << form.name;
    while (refused - deepest > 1) {
      const int mid = (deepest + refused) / 2;
      (parses(mid) ? deepest : refused) = mid;
    }
    const std::string derived = derive_with_stack(item(deepest), stack);
    EXPECT_NE(derived.find("::morvane::FromMeta for S {"), std::string::npos)
        << form.name << " at " << deepest << ": " << derived.substr(0, 200);
    const std::string too_deep = derive_with_stack(item(refused), stack);
    EXPECT_NE(too_deep.find("\"nesting is too deep\""), std::string::npos)
        << form.name << " at " << refused << ": " << too_deep.substr(0, 200);
  }
}

}  // namespace
}  // namespace morvane::codegen
