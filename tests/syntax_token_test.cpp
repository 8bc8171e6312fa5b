#include <gtest/gtest.h>

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/token.hpp"
#include "tools/readable/literal.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::syntax {
namespace {

TEST(TokenStream, CopyOnWriteLeavesCopiesAlone) {
  TokenStream a{Ident("a", Span::call_site())};
  TokenStream b = a;
  EXPECT_TRUE(a.shares_with(b));
  b.push_back(Punct(',', Span::call_site()));
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 2u);
}

TEST(TokenStream, DeepNestingIsDestroyedWithoutRecursion) {
  TokenStream stream;
  for (int i = 0; i < 1'000'000; ++i) stream = TokenStream{Group(Delimiter::Parenthesis, stream)};
  SUCCEED();
}

// Wide and deep at once, with some inner streams still held elsewhere: those must survive the
// outer stream whole (the sanitizer build also checks that nothing leaks or is read after it
// is freed).
TEST(TokenStream, DyingTreesLeaveSharedStreamsWhole) {
  const Span at = Span::call_site();
  std::vector<TokenStream> kept;
  TokenStream outer;
  for (int i = 0; i < 300; ++i) {
    TokenStream inner;
    for (int j = 0; j < i % 7; ++j) inner.push_back(Ident("x", at));
    for (int depth = 0; depth < i % 5; ++depth) inner = TokenStream{Group(Delimiter::Brace, inner)};
    if (i % 3 == 0) kept.push_back(inner);
    outer.push_back(Group(Delimiter::Parenthesis, inner));
    outer.push_back(Punct(',', at));
  }
  outer = TokenStream();
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const int i = static_cast<int>(3 * k);
    const TokenStream* s = &kept[k];
    for (int depth = 0; depth < i % 5; ++depth) {
      ASSERT_EQ(s->size(), 1u);
      s = &s->front().group()->stream();
    }
    EXPECT_EQ(s->size(), static_cast<std::size_t>(i % 7));
    for (const TokenTree& t : *s) EXPECT_TRUE(t.is_ident("x"));
  }
}

// Every way of writing a group leaves a stream whose release frees the group's stream. Each
// stream below holds groups whose streams nothing else holds; the sanitizer build reports any
// of them that a release misses as a leak.
TEST(TokenStream, GroupsWrittenAnyWayAreReleased) {
  const Span at = Span::call_site();
  const auto group = [&](int i) {
    TokenStream inner{Ident("x", at)};
    for (int depth = 0; depth < i % 3; ++depth) inner = TokenStream{Group(Delimiter::Brace, inner)};
    return Group(Delimiter::Parenthesis, std::move(inner));
  };
  const auto is_group_at = [](int i) { return i % 9 == 0 || i == 63 || i == 64; };
  const auto tree = [&](int i) {
    return is_group_at(i) ? TokenTree(group(i)) : TokenTree(Ident("a", at));
  };
  constexpr int kTrees = 140;
  std::vector<TokenTree> trees;
  for (int i = 0; i < kTrees; ++i) trees.push_back(tree(i));

  TokenStream pushed, extended, mutated;
  for (int i = 0; i < kTrees; ++i) pushed.push_back(tree(i));
  TokenStream from_vector{std::vector<TokenTree>(trees)};
  std::vector<TokenTree> tail(trees);
  TokenStream taken = TokenStream::take_tail(tail, 3);
  for (int i = 0; i < kTrees; i += 10) {
    TokenStream part;
    for (int j = i; j < i + 10; ++j) part.push_back(tree(j));
    extended.extend(part);
  }
  for (int i = 0; i < kTrees; ++i) mutated.push_back(Ident("a", at));
  const std::span<TokenTree> mut = mutated.make_mut();
  for (int i = 0; i < kTrees; ++i) {
    if (is_group_at(i)) mut[static_cast<std::size_t>(i)] = tree(i);
  }
  // A copy of a stream grows into a storage of its own.
  TokenStream grown = pushed;
  grown.push_back(Ident("b", at));

  for (const TokenStream* s : {&pushed, &from_vector, &extended, &mutated, &grown}) {
    ASSERT_GE(s->size(), static_cast<std::size_t>(kTrees));
    for (int i = 0; i < kTrees; ++i) {
      EXPECT_EQ((*s)[static_cast<std::size_t>(i)].is_group(), is_group_at(i)) << i;
    }
  }
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(kTrees - 3));
  EXPECT_TRUE(taken[6].is_group());
}

// Streams share and change on any thread, and die with their last holder: trees taken out,
// copied, changed or handed to another thread must stay whole after the output that held
// them is gone (the sanitizer build checks every read and that nothing leaks).
TEST(TokenStream, SharedStreamsDieWithTheirLastHolder) {
  const Span at = Span::call_site();
  const TokenStream foreign{Ident("f", at), Group(Delimiter::Bracket, TokenStream{Ident("g", at)})};
  TokenStream output, kept_inner, changed;
  {
    for (int i = 0; i < 200; ++i) {
      TokenStream inner{Ident("x", at)};
      for (int depth = 0; depth < i % 4; ++depth) {
        inner = TokenStream{Group(Delimiter::Brace, std::move(inner))};
      }
      output.push_back(Group(Delimiter::Parenthesis, std::move(inner)));
      if (i % 50 == 0) output.push_back(Group(Delimiter::Bracket, foreign));
    }
    TokenStream wide;
    for (int i = 0; i < 20'000; ++i) wide.push_back(Punct(',', at));
    output.push_back(Group(Delimiter::Brace, std::move(wide)));
    TokenStream temporary{Group(Delimiter::Brace, TokenStream{Ident("t", at)})};
    kept_inner = output[3].group()->stream();
  }
  // Changing a shared stream, here and on another thread.
  changed = output;
  changed.push_back(Ident("y", at));
  std::thread other([copy = output, at]() mutable {
    copy.push_back(Ident("z", at));
    copy.make_mut()[0] = Ident("w", at);
    TokenStream into{Ident("a", at)};
    into.extend(copy);
    EXPECT_TRUE(into[1].is_ident("w"));
  });
  other.join();
  std::span<TokenTree> mut = changed.make_mut();
  TokenTree taken = std::move(mut[5]);
  output = TokenStream();
  changed = TokenStream();
  ASSERT_TRUE(taken.group());
  const TokenStream* s = &kept_inner;
  for (int depth = 0; depth < 2; ++depth) s = &s->front().group()->stream();
  EXPECT_TRUE(s->front().is_ident("x"));
  EXPECT_TRUE(taken.group()->stream().front().is_ident("x"));
  EXPECT_EQ(foreign.size(), 2u);
}

TEST(SourceMap, LocatesLinesAndCharacterColumns) {
  const SourceFile& file = SourceMap::global().add("a.rs", "ab\r\né x\n");
  EXPECT_EQ(file.text(), "ab\né x\n");
  auto loc = SourceMap::global().locate(file.span_at(6));  // the `x`
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc->file, "a.rs");
  EXPECT_EQ(loc->line, 2u);
  EXPECT_EQ(loc->column, 3u);
  EXPECT_FALSE(SourceMap::global().locate(Span::call_site()));
}

TEST(Literal, IntegerConstructors) {
  EXPECT_EQ(unsuffixed_literal(std::int64_t{-7}).text(), "-7");
  EXPECT_EQ(suffixed_literal(std::uint64_t{7}, "u8").text(), "7u8");
}

TEST(Literal, StringEscapesLikeEscapeDebug) {
  EXPECT_EQ(Literal::string("a\x1b[1m\"q\"\n\t\xc3\xa9'\\").text(), R"("a\u{1b}[1m\"q\"\n\té'\\")");
  EXPECT_EQ(character_literal('\'').text(), R"('\'')");
}

// Plain strings of every length, short and long, come out whole between their quotes.
TEST(Literal, PlainStringsOfEveryLength) {
  std::string text;
  for (std::size_t length = 0; length <= 80; ++length) {
    EXPECT_EQ(Literal::string(text).text(), "\"" + text + "\"");
    text += static_cast<char>('a' + length % 26);
  }
}

TEST(SyntaxError, CompileErrorTokens) {
  Error e(Span::from_index(5), "bad");
  e.combine(Error(Span::from_index(9), "worse"));
  EXPECT_EQ(e.messages().size(), 2u);
  EXPECT_EQ(e.to_string(), "bad");
  TokenStream out = e.to_compile_error();
  ASSERT_EQ(out.size(), 16u);
  EXPECT_TRUE(out[0].is_punct(':'));
  EXPECT_TRUE(out[0].punct()->is_joint());
  EXPECT_TRUE(out[5].is_ident("compile_error"));
  ASSERT_TRUE(out[7].is_group());
  EXPECT_EQ(out[7].group()->stream()[0].literal()->text(), "\"bad\"");
  EXPECT_EQ(out[8].span(), Span::from_index(9));
}

}  // namespace
}  // namespace morvane::syntax
