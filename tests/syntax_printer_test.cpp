// The printers: exact printing lexes back to the same tokens and spacing; the readable form
// lexes back to the same tokens and lays code out in lines people can read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "syntax/lexer.hpp"
#include "tools/readable/dump.hpp"
#include "tools/readable/printer.hpp"

namespace morvane::syntax {
namespace {

// The listing without positions: kinds, texts, spacings and nesting.
std::string shape(const TokenStream& tokens) {
  return dump(tokens, [](Span) { return std::string(); });
}

// The same without spacings, for the readable form.
std::string shape_without_spacing(const TokenStream& tokens) {
  std::string s = shape(tokens);
  for (std::string_view word : {" joint", " alone"}) {
    for (std::size_t at; (at = s.find(word)) != std::string::npos;) s.erase(at, word.size());
  }
  return s;
}

// Compares two listings line by line and shows the first difference in context, not the
// whole listings.
void expect_same(const std::string& got, const std::string& want) {
  std::vector<std::string> a, b;
  for (auto [text, lines] : {std::pair{&got, &a}, std::pair{&want, &b}}) {
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) lines->push_back(line);
  }
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string x = i < a.size() ? a[i] : "(end)", y = i < b.size() ? b[i] : "(end)";
    if (x == y) continue;
    std::string context;
    for (std::size_t k = i >= 3 ? i - 3 : 0; k < i; ++k) context += "   " + b[k] + "\n";
    ADD_FAILURE() << "listings differ at line " << i + 1 << ":\n"
                  << context << " - " << y << "\n + " << x;
    return;
  }
}

TokenStream lex_ok(std::string_view text) {
  LexResult r = lex_str(text);
  EXPECT_TRUE(r) << text << "\n" << (r ? "" : r.error().message);
  return r ? *r : TokenStream();
}

std::string fixture() {
  std::ifstream in(std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/varied.rs", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Printer, FixtureRoundTripsWithSpacing) {
  TokenStream tokens = lex_ok(fixture());
  ASSERT_GT(tokens.size(), 100u);
  std::string printed = print(tokens);
  expect_same(shape(lex_ok(printed)), shape(tokens));
  // Printing is a fixed point after one round.
  EXPECT_EQ(print(lex_ok(printed)), printed);
}

TEST(Printer, ReadableFormOfTheFixtureLexesToTheSameTokens) {
  TokenStream tokens = lex_ok(fixture());
  expect_same(shape_without_spacing(lex_ok(print_pretty(tokens))), shape_without_spacing(tokens));
}

TEST(Printer, KeepsSpacingThatMatters) {
  const char* cases[] = {
      "a >>= b > > c", "x . . y .. z", "&'a T", "'l: loop {}", "# [x] #![y]",       "- -1",
      "a+/**/-b",      "1 . 0",        "x.0.1", "r#type r#x",  "\"s\"suf 'c' b'x'", "f(a, b)[0]{}",
      "$x @ ; ;;",
  };
  for (const char* text : cases) {
    TokenStream tokens = lex_ok(text);
    EXPECT_EQ(shape(lex_ok(print(tokens))), shape(tokens)) << text;
  }
}

TEST(Printer, ReadableFormKeepsTokensApart) {
  // Places where dropping a space would merge or split tokens.
  const char* cases[] = {"x.0 .1",  "1 .0",   "1 .;",    "1. .. x", "1. .f",
                         "1.max()", "a / *b", "a / /b",  "& ::x",   "r \"s\" r #x",
                         "'a 'b",   "x - -1", "f::<T>()"};
  for (const char* text : cases) {
    TokenStream tokens = lex_ok(text);
    EXPECT_EQ(shape_without_spacing(lex_ok(print_pretty(tokens))), shape_without_spacing(tokens))
        << text;
  }
}

TEST(Printer, SpacingNoTextCanExpressComesBackAlone) {
  Span s = Span::call_site();
  // A joint `/` before `/` or `*` would open a comment; a joint `#` before a group cannot be
  // written; a none-delimited group is its contents.
  TokenStream tokens{Punct('/', Spacing::Joint, s),
                     Punct('/', Spacing::Joint, s),
                     Punct('*', Spacing::Alone, s),
                     Punct('#', Spacing::Joint, s),
                     Group(Delimiter::Bracket, TokenStream{Ident("a", s)}),
                     Group(Delimiter::None, TokenStream{Ident("b", s), Ident("c", s)})};
  std::string printed = print(tokens);
  EXPECT_EQ(printed, "/ / * # [a] b c");
  EXPECT_EQ(shape(lex_ok(printed)),
            " punct / alone\n punct / alone\n punct * alone\n punct # alone\n open [\n ident a\n "
            "close ]\n"
            " ident b\n ident c\n");
}

TEST(Printer, ReadableForm) {
  TokenStream tokens = lex_ok(
      "#[automatically_derived] impl<'a, T: Clone> ::morvane::FromMeta for Route<'a, T> where T: "
      "'a {"
      "fn from_meta(item: &::morvane::MetaItem) -> ::morvane::Result<Self> {"
      "let mut rank: Option<i64> = None; match item.name() { Some(n) if n > 2 => { rank = "
      "Some(-n); } _ => {} }"
      "Ok(Self { rank, path: String::new() }) } }");
  EXPECT_EQ(print_pretty(tokens),
            "#[automatically_derived]\n"
            "impl<'a, T: Clone> ::morvane::FromMeta for Route<'a, T> where T: 'a {\n"
            "    fn from_meta(item: &::morvane::MetaItem) -> ::morvane::Result<Self> {\n"
            "        let mut rank: Option<i64> = None;\n"
            "        match item.name() {\n"
            "            Some(n) if n > 2 => {\n"
            "                rank = Some(-n);\n"
            "            }\n"
            "            _ => {}\n"
            "        }\n"
            "        Ok(Self { rank, path: String::new() })\n"
            "    }\n"
            "}\n");
}

TEST(Printer, ReadableFormOfExpressions) {
  const std::pair<const char*, const char*> cases[] = {
      {"let f = move | x : u8 | x+1 ;", "let f = move |x: u8| x + 1;\n"},
      {"a . b ( ) ? . c :: < T > ( & * x , - 1 )", "a.b()?.c::<T>(&*x, -1)\n"},
      {"# [ derive ( Debug ) ] struct S < 'a > { x : & 'a str , }",
       "#[derive(Debug)]\nstruct S<'a> {\n    x: &'a str,\n}\n"},
  };
  for (const auto& [input, pretty] : cases) EXPECT_EQ(print_pretty(lex_ok(input)), pretty) << input;
}

// The readable form and the listing written to a stream, a block of lines at a time, are the
// very texts the string forms give, on a text long enough to take many blocks.
TEST(Printer, StreamedFormsEqualTheStringForms) {
  std::string source = "mod m {\n";
  for (int i = 0; i < 3000; ++i) {
    source += "    #[doc = \"item " + std::to_string(i) + "\"] struct S" + std::to_string(i) +
              " { a: &'static [u8; 2], b: r#type::<T>, c: fn() -> Option<u8> }\n";
  }
  source += "}\n";
  LexResult tokens = lex_str(source);
  ASSERT_TRUE(tokens);
  std::ostringstream pretty;
  print_pretty(pretty, *tokens);
  EXPECT_GT(pretty.str().size(), 3u * 64 * 1024);
  EXPECT_EQ(pretty.str(), print_pretty(*tokens));
  std::ostringstream listing;
  dump(listing, *tokens);
  EXPECT_EQ(listing.str(), dump(*tokens));
}

TEST(Printer, DeepNestingNeedsNoStack) {
  std::string text(100'000, '[');
  text += std::string(100'000, ']');
  TokenStream tokens = lex_ok(text);
  EXPECT_EQ(print(tokens), text);
  EXPECT_EQ(print_pretty(tokens).size(), text.size() + 1);
}

}  // namespace
}  // namespace morvane::syntax
