#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "codegen/lib.hpp"
#include "common/fatal.hpp"
#include "syntax/lexer.hpp"
#include "syntax/symbol.hpp"
#include "tools/readable/printer.hpp"

namespace morvane::syntax {
namespace {

// The fixed table is shared: a text interned on one thread is the same symbol on another.
TEST(Symbol, InterningIsOneSymbolPerTextOnEveryThread) {
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) texts.push_back("name_" + std::to_string(i * 7919 % 2000));
  std::vector<Symbol> first;
  for (const std::string& text : texts) first.push_back(Symbol::intern(text));
  const auto check = [&] {
    for (std::size_t i = texts.size(); i-- > 0;) {
      const Symbol again = Symbol::intern(texts[i]);
      EXPECT_EQ(again, first[i]) << texts[i];
      EXPECT_EQ(again.text(), texts[i]);
    }
  };
  check();
  std::thread other(check);
  other.join();
  EXPECT_NE(Symbol::intern("name_1"), Symbol::intern("name_2"));
}

// The keywords are the first symbols, in table order, and read back their own text (which
// `text()` takes from the word table rather than from the interner), in a derive's scope too.
TEST(Symbol, KeywordsAreTheFirstSymbols) {
  Symbol::Scope scope;
  for (std::size_t i = 0; i < std::size(kKeywords); ++i) {
    const Symbol word = Symbol::intern(kKeywords[i].text);
    EXPECT_EQ(word.index(), i + 1) << kKeywords[i].text;
    EXPECT_EQ(word.text(), kKeywords[i].text);
  }
  EXPECT_EQ(Symbol::keyword("where").text(), "where");
  EXPECT_EQ(Symbol::keyword("_").text(), "_");
  EXPECT_FALSE(Symbol::intern("wherever").as_keyword());
  EXPECT_EQ(Symbol().text(), "");
}

// Inside a scope a text has one symbol still: the fixed table's when it has the text, else
// one of the derive's table. The derive's texts are gone when the last scope closes, and a
// symbol kept past that is a fatal stop when read, not another text; a hold keeps them.
TEST(Symbol, ADerivesTextsLiveUntilItsLastScopeCloses) {
  const Symbol fixed = Symbol::intern("symbol_test_fixed");
  Symbol kept;
  {
    Symbol::Scope outer;
    EXPECT_EQ(Symbol::intern("symbol_test_fixed"), fixed);
    const Symbol own = Symbol::intern("symbol_test_own");
    EXPECT_NE(own, fixed);
    {
      Symbol::Scope inner;  // joins the open table
      EXPECT_EQ(Symbol::intern("symbol_test_own"), own);
    }
    EXPECT_EQ(own.text(), "symbol_test_own");
    EXPECT_EQ(Symbol::derive_table_size(), 1u);
    // What a `Fixed` guard interns stays for good, and is then found from any scope.
    const Symbol cached = Symbol::intern_fixed("symbol_test_cached");
    EXPECT_EQ(Symbol::intern("symbol_test_cached"), cached);
    EXPECT_EQ(Symbol::derive_table_size(), 1u);
    kept = own;
  }
  EXPECT_EQ(Symbol::derive_table_size(), 0u);
  EXPECT_THROW((void)kept.text(), Fatal);
  {
    // A later derive's table, as full as the first one was, does not answer for it either.
    Symbol::Scope next;
    (void)Symbol::intern("symbol_test_other");
    EXPECT_THROW((void)kept.text(), Fatal);
  }
  EXPECT_EQ(Symbol::intern("symbol_test_cached").text(), "symbol_test_cached");
}

// Derives one after another in scopes of their own: every text the library caches for good
// (its templates, the names it looks for) must have gone to the fixed table, or the second
// derive would read a symbol of the first one's table.
TEST(Symbol, DerivesInScopesOfTheirOwnLeaveNothingBehind) {
  const std::string item =
      "/// doc\n#[meta(naked)]\nstruct S<'a, T> { #[meta(naked)] a: &'a T, b: Option<u8> }";
  std::string first;
  for (int round = 0; round < 3; ++round) {
    Symbol::Scope scope;
    LexResult tokens = lex_str(item);
    ASSERT_TRUE(tokens);
    std::string expansion = print(codegen::derive_from_meta(*tokens));
    if (round == 0) first = expansion;
    EXPECT_EQ(expansion, first);
    EXPECT_NE(expansion.find("FromMeta"), std::string::npos);
  }
  EXPECT_EQ(Symbol::derive_table_size(), 0u);
}

}  // namespace
}  // namespace morvane::syntax
