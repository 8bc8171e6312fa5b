// The syntax error as its users rely on it: messages in order, each with its own span, and the
// compile-error tokens of a message whose start and end differ.
#include <gtest/gtest.h>

#include "syntax/error.hpp"
#include "syntax/lexer.hpp"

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

TokenStream lexed(std::string_view text) {
  LexResult tokens = lex_str(text);
  EXPECT_TRUE(tokens) << text;
  return tokens ? *tokens : TokenStream();
}

// What `to_compile_error` writes reads back with its spans; so do the forms other libraries
// write. A stream with anything else in it is not compile errors.
TEST(SyntaxError, CompileErrorsReadBack) {
  Error e(Span::from_index(4), Span::from_index(8), "a \"quoted\" text");
  e.combine(Error(Span::from_index(9), "second"));
  std::optional<Error> back = read_compile_errors(e.to_compile_error());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->raw_messages().size(), 2u);
  EXPECT_EQ(back->raw_messages()[0].text, "a \"quoted\" text");
  EXPECT_EQ(back->raw_messages()[0].start, Span::from_index(4));
  EXPECT_EQ(back->raw_messages()[0].end, Span::from_index(8));
  EXPECT_EQ(back->raw_messages()[1].text, "second");
  // In expression position: one brace block of them.
  TokenStream block{Group(Delimiter::Brace, e.to_compile_error(), Span::from_index(1))};
  EXPECT_TRUE(read_compile_errors(block));

  struct Case {
    std::string_view text;
    std::size_t messages;  // 0: not compile errors
  } cases[] = {
      {R"(compile_error!("a"); ::std::compile_error!["b"] core::compile_error!{r"c"};)", 3},
      {R"(compile_error!("a\n"))", 1},
      {"", 0},
      {R"(::compile_error!("a"))", 0},
      {R"(compile_error!("a") struct S;)", 0},
      {R"(compile_error!(1))", 0},
      {R"(compile_error!("a", "b"))", 0},
      {R"(other::compile_error!("a"))", 0},
  };
  for (const Case& c : cases) {
    std::optional<Error> read = read_compile_errors(lexed(c.text));
    EXPECT_EQ(read ? read->raw_messages().size() : 0, c.messages) << c.text;
  }
  // One at a time, where other tokens stand around them.
  TokenStream mixed = lexed(R"(struct S; compile_error!("x"); fn f() {})");
  std::size_t at = 0;
  EXPECT_FALSE(read_compile_error(mixed, at));
  EXPECT_EQ(at, 0u);
  at = 3;
  std::optional<Error::Message> m = read_compile_error(mixed, at);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text, "x");
  EXPECT_EQ(at, 7u);  // past the `;`
}

}  // namespace
}  // namespace morvane::syntax
