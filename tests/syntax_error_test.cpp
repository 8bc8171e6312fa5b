// The syntax error as its users rely on it: messages in order, each with its own span, and the
// compile-error tokens of a message whose start and end differ.
#include <gtest/gtest.h>

#include "syntax/error.hpp"

namespace morvane::syntax {
namespace {

TEST(SyntaxError, MessagesKeepOrderAndSpans) {
  Error e(Span::from_index(1), "first");
  Error second(Span::from_index(2), "second");
  second.combine(Error(Span::from_index(3), "third"));
  e.combine(std::move(second));
  std::vector<Error> messages = e.messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2].message(), "third");
  EXPECT_EQ(messages[2].span(), Span::from_index(3));
  EXPECT_EQ(messages[1].messages().size(), 1u);
  EXPECT_EQ(e.span(), Span::from_index(1));
  EXPECT_EQ(e.to_string(), "first");
}

TEST(SyntaxError, PathAtStartGroupAndLiteralAtEnd) {
  Error e(Span::from_index(4), Span::from_index(8), "a \"quoted\" text");
  TokenStream out = e.to_compile_error();
  ASSERT_EQ(out.size(), 8u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(out[i].span(), Span::from_index(4)) << i;
  const Group* g = out[7].group();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->delimiter(), Delimiter::Brace);
  EXPECT_EQ(g->span(), Span::from_index(8));
  ASSERT_EQ(g->stream().size(), 1u);
  EXPECT_EQ(g->stream()[0].span(), Span::from_index(8));
  EXPECT_EQ(g->stream()[0].literal()->text(), "\"a \\\"quoted\\\" text\"");
}

}  // namespace
}  // namespace morvane::syntax
