/*
 * Tests the cursor that walks a flattened token buffer, and the lookahead that words failed peeks
 * as an error. Tokens get small hand-picked span numbers, so a test can tell where a cursor stands
 * from its span. Steps return new positions, which lets a test hold several at once and compare
 * them.
 */
#include <gtest/gtest.h>

#include "syntax/cursor.hpp"
#include "syntax/parse.hpp"

namespace morvane::syntax {
namespace {

Span at(std::uint32_t i) { return Span::from_index(i); }

TEST(Cursor, StepsLeaveTheCursorAndSkipGroupsWhole) {
  // a (b c) d
  TokenStream inner{Ident("b", at(3)), Ident("c", at(5))};
  TokenStream s{Ident("a", at(1)), Group(Delimiter::Parenthesis, inner, at(2), at(2), at(6)),
                Ident("d", at(8))};
  // The span given here is what a cursor reports once the outermost tokens run out; inside the
  // group that part is played by the close delimiter's span, 6.
  TokenBuffer buffer(s, at(9));
  Cursor c = buffer.begin();
  auto a = c.ident();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->first.text(), "a");
  EXPECT_EQ(c.span(), at(1));  // unchanged
  auto g = a->second.group(Delimiter::Parenthesis);
  ASSERT_TRUE(g);
  auto b = g->inside.ident();
  ASSERT_TRUE(b);
  auto cc = b->second.ident();
  ASSERT_TRUE(cc);
  EXPECT_TRUE(cc->second.eof());
  EXPECT_EQ(cc->second.span(), at(6));  // the close delimiter
  auto d = g->next.ident();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->first.text(), "d");
  EXPECT_TRUE(d->second.eof());
  EXPECT_EQ(d->second.span(), at(9));  // the buffer's end
  // Skipping from just before the group lands after it, on `d`, and not on `b` inside it.
  EXPECT_EQ(a->second.skip(), g->next);
}

TEST(Cursor, LooksThroughNoneGroupsUnlessAskedForThem) {
  // «x» y, where «» is a none-delimited group, and an empty none group at the end
  TokenStream s{Group(Delimiter::None, TokenStream{Ident("x", at(2))}, at(1)), Ident("y", at(4)),
                Group(Delimiter::None, TokenStream{}, at(5))};
  TokenBuffer buffer(s);
  Cursor c = buffer.begin();
  auto x = c.ident();
  ASSERT_TRUE(x);
  EXPECT_EQ(x->first.text(), "x");
  auto y = x->second.ident();
  ASSERT_TRUE(y);
  // The trailing empty group holds nothing to read, so it does not count as remaining input.
  EXPECT_TRUE(y->second.eof());
  auto g = c.group(Delimiter::None);
  ASSERT_TRUE(g);
  // Taken as a unit, the group ends at the same position that reading `x` through it reaches.
  EXPECT_EQ(g->next, x->second);
}

TEST(Cursor, DeepNestingFlattensWithoutRecursion) {
  TokenStream s;
  // Each round wraps everything so far in one more group, leaving a single outermost token that
  // one skip passes.
  for (int i = 0; i < 200'000; ++i) s = TokenStream{Group(Delimiter::Bracket, s)};
  TokenBuffer buffer(s);
  EXPECT_FALSE(buffer.begin().eof());
  EXPECT_TRUE(buffer.begin().skip().eof());
}

TEST(Lookahead, WordsOneTwoOrManyExpectations) {
  TokenStream s{Ident("x", at(1))};
  TokenBuffer buffer(s);
  ParseStream input(buffer);
  // A lookahead gathers every failed test for its message, so each wording needs a fresh one.
  Lookahead one = input.lookahead();
  EXPECT_FALSE(one.punct(','));
  EXPECT_EQ(one.error().message(), "expected `,`");
  Lookahead two = input.lookahead();
  EXPECT_FALSE(two.punct(','));
  EXPECT_FALSE(two.keyword("where"));
  EXPECT_EQ(two.error().message(), "expected `,` or `where`");
  Lookahead three = input.lookahead();
  EXPECT_FALSE(three.punct(';'));
  EXPECT_FALSE(three.group(Delimiter::Brace));
  EXPECT_FALSE(three.lifetime());
  EXPECT_EQ(three.error().message(), "expected one of: `;`, curly braces, lifetime");
  EXPECT_EQ(three.error().span(), at(1));
  input.set_cursor(input.cursor().skip());
  Lookahead end = input.lookahead();
  EXPECT_FALSE(end.ident());
  EXPECT_EQ(end.error().message(), "unexpected end of input, expected identifier");
}

}  // namespace
}  // namespace morvane::syntax

namespace morvane::syntax {
namespace {

TEST(Cursor, DefaultCursorIsAtTheEndOfNothing) {
  Cursor c;
  EXPECT_TRUE(c.eof());
  EXPECT_FALSE(c.ident());
  EXPECT_FALSE(c.token_tree());
  EXPECT_EQ(c.span(), Span::call_site());
  // Skipping at the end stays put.
  EXPECT_EQ(c.skip(), c);
}

}  // namespace
}  // namespace morvane::syntax
