// Hostile input through the token layer: what fuzzing found, kept as cases. Numbers next to
// dots print so that they lex back apart, columns on very long lines come out right, and
// streams nested far beyond the parser's limit print, list, parse and drop without recursion
// (the parser refusing them with its message at a span).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "syntax/expr.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "tools/readable/dump.hpp"
#include "tools/readable/print.hpp"
#include "tools/readable/printer.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::syntax {
namespace {

// The tokens without positions: kind, text and (for punctuation) spacing, groups spelled out.
std::string shape(const TokenStream& tokens) {
  return dump(tokens, [](Span) { return ""; });
}

std::string shape_without_spacing(const TokenStream& tokens) {
  std::string s = shape(tokens);
  for (std::string_view word : {" joint", " alone"}) {
    for (std::size_t at; (at = s.find(word)) != std::string::npos;) s.erase(at, word.size());
  }
  return s;
}

// A number glued to a following `.` would lex as a float (`0.`, `0.1`), and a float that ends
// in `.` glued to `.` as a range (`0...`): the readable printers keep them apart, and only
// where they must.
TEST(Robustness, NumbersBeforeDotsPrintApart) {
  struct Case {
    const char* source;
    const char* readable;
  };
  const Case cases[] = {
      {"0 .", "0 ."},         {"0 . 1", "0 .1"},      {"(0 .)", "(0 .)"},  {"1 .;", "1 .;"},
      {"0. ..", "0. .."},     {"x.0.1", "x.0.1"},     {"t.0.x", "t.0.x"},  {"1..2", "1..2"},
      {"1.foo()", "1.foo()"}, {"0xF .9F", "0xF .9F"}, {"0b1 .e", "0b1.e"},
  };
  for (const Case& c : cases) {
    LexResult tokens = lex_str(c.source);
    ASSERT_TRUE(tokens) << c.source;
    EXPECT_EQ(to_rust_text(*tokens), c.readable) << c.source;
    for (const std::string& text : {to_rust_text(*tokens), print_pretty(*tokens)}) {
      LexResult again = lex_str(text);
      ASSERT_TRUE(again) << c.source << " printed as " << text;
      EXPECT_EQ(shape_without_spacing(*again), shape_without_spacing(*tokens)) << text;
    }
  }
}

// Columns count characters from the start of the line, however long the line and wherever
// multi-byte characters fall.
TEST(Robustness, ColumnsOnLongLines) {
  struct Case {
    std::string before;  // the text before the located byte on its line
    std::uint32_t column;
  };
  std::string wide;
  for (int i = 0; i < 1000; ++i) wide += "\xE6\x9D\xB1 ";  // `東 `: three bytes, then one
  const Case cases[] = {
      {"", 1},
      {std::string(255, ' '), 256},
      {std::string(256, ' '), 257},
      {std::string(100'000, ' '), 100'001},
      {"\xC3\xA9" + std::string(254, ' '), 256},  // `é` across the first 256 bytes
      {wide, 2001},
  };
  for (const Case& c : cases) {
    for (std::string_view lines : {"", "a\n", "\xE6\x9D\xB1\nbb\n"}) {
      SourceFile file("long.rs", std::string(lines) + c.before + "x", 1);
      Location at = file.locate(lines.size() + c.before.size());
      EXPECT_EQ(at.column, c.column) << c.before.size() << " bytes after " << lines.size();
      EXPECT_EQ(at.line, 1 + std::count(lines.begin(), lines.end(), '\n'));
    }
  }
}

// Streams nested far beyond the parser's limit, with every delimiter (none-delimited groups, as
// macro expansion makes them, included).
TokenStream nested(Delimiter delimiter, int depth, TokenStream inner) {
  for (int i = 0; i < depth; ++i) {
    Span at = Span::from_index(static_cast<std::uint32_t>(i + 1));
    inner = TokenStream{TokenTree(Group(delimiter, std::move(inner), at, at, at))};
  }
  return inner;
}

TEST(Robustness, DeepStreamsPrintListAndDrop) {
  const int depth = 100'000;
  for (Delimiter d :
       {Delimiter::Parenthesis, Delimiter::Brace, Delimiter::Bracket, Delimiter::None}) {
    TokenStream deep = nested(d, depth, TokenStream{TokenTree(Ident("x", Span::call_site()))});
    EXPECT_FALSE(print(deep).empty());
    EXPECT_FALSE(to_rust_text(deep).empty());
    EXPECT_FALSE(dump(deep).empty());
    // Indentation stops growing, so the readable layout stays linear in the tokens.
    EXPECT_LT(print_pretty(deep).size(), 400u * depth);
    TokenBuffer buffer(deep);
    EXPECT_FALSE(buffer.begin().eof());
  }
}

template <class T>
ParseResult<void> outcome(ParseResult<T> result) {
  if (!result) return unexpected(std::move(result).error());
  return {};
}

// Every entry point refuses a stream nested past the limit with the nesting message, at a
// token of the input; a none-delimited group counts like any other.
TEST(Robustness, DeepStreamsAreASyntaxErrorAtASpan) {
  const int depth = 100'000;
  auto ident = [](const char* text) { return TokenTree(Ident(text, Span::from_index(1'000'000))); };
  auto colon = TokenTree(Punct(':', Span::from_index(1'000'001)));
  for (Delimiter d : {Delimiter::Parenthesis, Delimiter::None}) {
    TokenStream type = nested(d, depth, TokenStream{ident("u8")});
    TokenStream fields{ident("a"), colon};
    fields.extend(type);
    TokenStream item{ident("struct"), ident("S"), TokenTree(Group(Delimiter::Brace, fields))};
    struct Case {
      const char* what;
      ParseResult<void> (*parse)(const TokenStream&);
      TokenStream tokens;
    };
    const Case cases[] = {
        {"derive input", [](const TokenStream& t) { return outcome(parse_derive_input(t)); }, item},
        {"type", [](const TokenStream& t) { return outcome(parse_type(t)); }, type},
        {"expression", [](const TokenStream& t) { return outcome(parse_expr(t)); }, type},
    };
    for (const Case& c : cases) {
      ParseResult<void> result = c.parse(c.tokens);
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error().message(), "nesting is too deep") << c.what;
      EXPECT_FALSE(result.error().span().is_call_site()) << c.what;
    }
  }
}

}  // namespace
}  // namespace morvane::syntax
