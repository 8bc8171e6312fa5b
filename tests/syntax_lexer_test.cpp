// The lexer against the compiler's tokens: tables of inputs and the listing rustc gives for
// them (checked with the compiler when the cases were written), the errors, and the fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/lexer.hpp"
#include "tests/tool_support.hpp"
#include "tools/readable/dump.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::syntax {
namespace {

// getline drops the newline and returns nothing after a final one, so "a\nb\n" gives two entries
// and an empty text gives none. Both sides of a comparison go through here, which means a
// difference in the last newline alone goes unnoticed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// An empty `tokens` states that the input lexes successfully to nothing, as `#!x` does. Because
// `input` is a C string, a NUL byte would end it early, so no case can hold one.
struct Case {
  const char* input;
  // The `morvane lex` listing: `LINE:COL KIND TEXT`, one entry per token.
  std::vector<std::string> tokens;
};

// Lexes `input` as a file and compares its listing entry by entry, naming every mismatch.
void expect_tokens(const Case& c) {
  // dump is given the tokens and no file, so the positions in the listing can come only from the
  // spans. That is why the input is registered in the global map first. Every case reuses the name
  // `case.rs`, which does no harm because the listing prints no file name.
  const SourceFile& file = SourceMap::global().add("case.rs", c.input);
  LexResult result = lex_file(file);
  // A failed ASSERT returns from this helper alone, so the loop in the calling test still goes on
  // to the next case. It also keeps `*result` from being read when it holds an error.
  ASSERT_TRUE(result) << "input: " << c.input << "\nerror: " << result.error().message;
  // Compared line by line: a multi-line literal spans several lines of the listing.
  std::string joined;
  // Joining the entries and splitting them again puts both sides in the same units. The entry `1:1
  // literal "one\ntwo"` followed by `2:6 ident x` becomes three lines, the second being `two"`,
  // just as the dumped text splits.
  for (const std::string& t : c.tokens) joined += t + "\n";
  std::vector<std::string> want_lines = lines_of(joined);
  std::vector<std::string> got = lines_of(dump(*result));
  std::string mismatches;
  // The loop runs to the longer of the two lists, so a missing or extra token is reported against
  // `(nothing)` instead of being cut off. The index printed counts listing lines, which differs
  // from the token index once a literal spans lines.
  for (std::size_t i = 0; i < std::max(got.size(), want_lines.size()); ++i) {
    std::string want = i < want_lines.size() ? want_lines[i] : "(nothing)";
    std::string have = i < got.size() ? got[i] : "(nothing)";
    if (want != have)
      mismatches += "  [" + std::to_string(i) + "] want `" + want + "`, got `" + have + "`\n";
  }
  // The mismatches are gathered into one string and checked once, so a token that shifts
  // everything after it gives a single failure with all the lines together.
  EXPECT_TRUE(mismatches.empty()) << "input: " << c.input << "\n" << mismatches;
}

TEST(Lexer, IdentifiersAndPunctuation) {
  const Case cases[] = {
      {.input = "fn main", .tokens = {"1:1 ident fn", "1:4 ident main"}},
      {.input = "r#type r#match _ __x",
       .tokens = {"1:1 ident r#type", "1:8 ident r#match", "1:16 ident _", "1:18 ident __x"}},
      {.input = "x >>= 2",
       .tokens = {"1:1 ident x", "1:3 punct > joint", "1:4 punct > joint", "1:5 punct = alone",
                  "1:7 literal 2"}},
      {.input = "..; @;$x",
       .tokens = {"1:1 punct . joint", "1:2 punct . joint", "1:3 punct ; alone",
                  "1:5 punct @ joint", "1:6 punct ; joint", "1:7 punct $ alone", "1:8 ident x"}},
      {.input = "a+/* c */-b+// d\n-c",
       .tokens = {"1:1 ident a", "1:2 punct + alone", "1:10 punct - alone", "1:11 ident b",
                  "1:12 punct + alone", "2:1 punct - alone", "2:2 ident c"}},
      {.input = "&'a <'b>",
       .tokens = {"1:1 punct & alone", "1:2 punct ' joint", "1:2 ident a", "1:5 punct < alone",
                  "1:6 punct ' joint", "1:6 ident b", "1:8 punct > alone"}},
      {.input = "'outer: 'r#raw '_",
       .tokens = {"1:1 punct ' joint", "1:1 ident outer", "1:7 punct : alone", "1:9 punct ' joint",
                  "1:9 ident r#raw", "1:16 punct ' joint", "1:16 ident _"}},
      {.input = "#![x] # [y]",
       .tokens = {"1:1 punct # joint", "1:2 punct ! alone", "1:3 open [", "1:4 ident x",
                  "1:5 close ]", "1:7 punct # alone", "1:9 open [", "1:10 ident y",
                  "1:11 close ]"}},
      {.input = "(a.)",
       .tokens = {"1:1 open (", "1:2 ident a", "1:3 punct . alone", "1:4 close )"}},
      // Identifiers are NFC-normalised; columns count the source's characters.
      {.input = "cafe\xCC\x81 x \xE6\x97\xA5\xE6\x9C\xAC",
       .tokens = {"1:1 ident caf\xC3\xA9", "1:7 ident x", "1:9 ident \xE6\x97\xA5\xE6\x9C\xAC"}},
      // Tabs are one column; VT, FF, NEL, LRM, RLM, LS and PS are whitespace; a lone CR too.
      {.input = "\ta\v\fb\xC2\x85\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xA8\xE2\x80\xA9"
                "c\rd",
       .tokens = {"1:2 ident a", "1:5 ident b", "1:11 ident c", "1:13 ident d"}},
  };
  // Failures inside the helper do not end this loop, so one run reports every broken row of the
  // table.
  for (const Case& c : cases) expect_tokens(c);
}

// A first line `#!...` is a shebang, skipped up to its newline, unless the first thing after
// the `#!`, past whitespace and comments that are not doc comments, is `[` (an inner
// attribute). Later tokens keep their positions. Checked with rustc 1.95 on each input, as a
// file and as a string a macro parses.
TEST(Lexer, ShebangLineIsSkippedAsTheCompilerSkipsIt) {
  const Case cases[] = {
      {.input = "#!/usr/bin/env run-cargo-script\nfn f", .tokens = {"2:1 ident fn", "2:4 ident f"}},
      {.input = "#!\nx", .tokens = {"2:1 ident x"}},
      {.input = "#!x", .tokens = {}},
      {.input = "\xEF\xBB\xBF#!/x\ny", .tokens = {"2:1 ident y"}},
      // An unterminated comment and a doc comment end the search for `[`.
      {.input = "#!/*\nx", .tokens = {"2:1 ident x"}},
      {.input = "#!/**d*/[a]\ny", .tokens = {"2:1 ident y"}},
      {.input = "#!///d\n[a]", .tokens = {"2:1 open [", "2:2 ident a", "2:3 close ]"}},
      {.input = "#!/x\r\ny", .tokens = {"2:1 ident y"}},
      // Inner attributes.
      {.input = "#! [a]",
       .tokens = {"1:1 punct # joint", "1:2 punct ! alone", "1:4 open [", "1:5 ident a",
                  "1:6 close ]"}},
      {.input = "#!/*c*//**/ //x\n////y\n [a]",
       .tokens = {"1:1 punct # joint", "1:2 punct ! alone", "3:2 open [", "3:3 ident a",
                  "3:4 close ]"}},
      // Only at the very start.
      {.input = " #!x", .tokens = {"1:2 punct # joint", "1:3 punct ! alone", "1:4 ident x"}},
  };
  for (const Case& c : cases) expect_tokens(c);
  // The table goes through lex_file alone. This checks that lex_str, which takes a string without
  // a file, skips the line as well and leaves just `y`.
  LexResult parsed = lex_str("#!x\ny");
  ASSERT_TRUE(parsed);
  // The size is asserted because the next line indexes the stream, and an empty result must stop
  // the test here.
  ASSERT_EQ(parsed->size(), 1u);
  EXPECT_TRUE((*parsed)[0].is_ident("y"));
}

TEST(Lexer, Literals) {
  // The inputs are mostly C++ raw strings, so a backslash reaches the lexer as written, while the
  // listings use ordinary escapes and double it. A number takes a dot only in some places: `1.2.3`
  // is `1.2`, `.`, `3`, but `1.e3` and `1.foo` end the number before the dot, and `1..2` leaves
  // both dots as puncts. `r#"a"##` closes at the first matching `"#`, which leaves a lone `#` at
  // column 7.
  const Case cases[] = {
      {.input = R"('a' '\n' '\'' '\u{1F600}' '😀' b'\xff' b'"')",
       .tokens = {"1:1 literal 'a'", "1:5 literal '\\n'", "1:10 literal '\\''",
                  "1:15 literal '\\u{1F600}'", "1:27 literal '😀'", "1:31 literal b'\\xff'",
                  "1:39 literal b'\"'"}},
      {.input = R"("a\"b" b"\x00\xff" c"\xff" r"\" r#"""# br##"x"##)",
       .tokens = {"1:1 literal \"a\\\"b\"", "1:8 literal b\"\\x00\\xff\"",
                  "1:20 literal c\"\\xff\"", "1:28 literal r\"\\\"", "1:33 literal r#\"\"\"#",
                  "1:40 literal br##\"x\"##"}},
      {.input = "\"one\ntwo\" x", .tokens = {"1:1 literal \"one\ntwo\"", "2:6 ident x"}},
      {.input = "r###\"a\"##\"###", .tokens = {"1:1 literal r###\"a\"##\"###"}},
      {.input = "r#\"a\"##", .tokens = {"1:1 literal r#\"a\"#", "1:7 punct # alone"}},
      {.input = "0 1_000_u32 0o7 0xFF_u8 0b1_0 1e+5 1E-5f64 0.5 2. 1f32 0x1e3 1e_3",
       .tokens = {"1:1 literal 0", "1:3 literal 1_000_u32", "1:13 literal 0o7",
                  "1:17 literal 0xFF_u8", "1:25 literal 0b1_0", "1:31 literal 1e+5",
                  "1:36 literal 1E-5f64", "1:44 literal 0.5", "1:48 literal 2.",
                  "1:51 literal 1f32", "1:56 literal 0x1e3", "1:62 literal 1e_3"}},
      // How the compiler splits numbers next to dots.
      {.input = "x.0.1 t.1e3",
       .tokens = {"1:1 ident x", "1:2 punct . alone", "1:3 literal 0.1", "1:7 ident t",
                  "1:8 punct . alone", "1:9 literal 1e3"}},
      {.input = "1.e3 1.2.3 1..2 1.foo",
       .tokens = {"1:1 literal 1", "1:2 punct . alone", "1:3 ident e3", "1:6 literal 1.2",
                  "1:9 punct . alone", "1:10 literal 3", "1:12 literal 1", "1:13 punct . joint",
                  "1:14 punct . alone", "1:15 literal 2", "1:17 literal 1", "1:18 punct . alone",
                  "1:19 ident foo"}},
      // Any literal may carry a suffix.
      {.input = "\"s\"xyz 'c'suf 1u7 b\"x\"_y r\"r\"s",
       .tokens = {"1:1 literal \"s\"xyz", "1:8 literal 'c'suf", "1:15 literal 1u7",
                  "1:19 literal b\"x\"_y", "1:26 literal r\"r\"s"}},
      {.input = "\"a\\\n   b\"", .tokens = {"1:1 literal \"a\\\n   b\""}},
  };
  for (const Case& c : cases) expect_tokens(c);
}

TEST(Lexer, GroupsCarryBothDelimiterPositions) {
  // The listing flattens a group into an `open` and a `close` entry, each with its own position.
  // Here the brace opens at 1:11 and closes at 2:1, so a group that remembered just its start
  // would fail.
  expect_tokens(
      {.input = "f(a, [b]) {\n}",
       .tokens = {"1:1 ident f", "1:2 open (", "1:3 ident a", "1:4 punct , alone", "1:6 open [",
                  "1:7 ident b", "1:8 close ]", "1:9 close )", "1:11 open {", "2:1 close }"}});
  // The flat listing cannot show what the span of the group itself is, so the tree is examined
  // directly. In `(x)` the delimiters sit at offsets 0 and 2, and the plain span() is expected to
  // equal the opening one.
  const SourceFile& file = SourceMap::global().add("g.rs", "(x)");
  LexResult r = lex_file(file);
  ASSERT_TRUE(r);
  const Group* g = (*r)[0].group();
  // group() gives a pointer that is null for a tree of another kind, so the test has to stop here
  // before it dereferences it.
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->span(), file.span_at(0));
  EXPECT_EQ(g->span_open(), file.span_at(0));
  EXPECT_EQ(g->span_close(), file.span_at(2));
}

TEST(Lexer, DocComments) {
  const Case cases[] = {
      {.input = "/// hi \"q\"",
       .tokens = {"1:1 punct # alone", "1:1 open [", "1:1 ident doc", "1:1 punct = alone",
                  "1:1 literal \" hi \\\"q\\\"\"", "1:1 close ]"}},
      {.input = "x //! in",
       .tokens = {"1:1 ident x", "1:3 punct # alone", "1:3 punct ! alone", "1:3 open [",
                  "1:3 ident doc", "1:3 punct = alone", "1:3 literal \" in\"", "1:3 close ]"}},
      {.input = "/** a\n * b */",
       .tokens = {"1:1 punct # alone", "1:1 open [", "1:1 ident doc", "1:1 punct = alone",
                  "1:1 literal \" a\\n * b \"", "1:1 close ]"}},
      {.input = "/*!*/",
       .tokens = {"1:1 punct # alone", "1:1 punct ! alone", "1:1 open [", "1:1 ident doc",
                  "1:1 punct = alone", "1:1 literal \"\"", "1:1 close ]"}},
      // The text is escaped character by character, `'` included; control and invisible
      // characters as \u{..}; printable letters and emoji stay.
      {.input = "///'\\\t\x1b\x7f\xE2\x80\x8B\xCC\x81\xC3\xA9\xF0\x9F\x8E\x89",
       .tokens =
           {"1:1 punct # alone", "1:1 open [", "1:1 ident doc", "1:1 punct = alone",
            "1:1 literal \"\\'\\\\\\t\\u{1b}\\u{7f}\\u{200b}\\u{301}\xC3\xA9\xF0\x9F\x8E\x89\"",
            "1:1 close ]"}},
      // Plain comments, nested block comments.
      {.input = "//// a\n/**/ /***/ /* a /* b */ c */ x", .tokens = {"2:30 ident x"}},
      {.input = "a=/// d\nb",
       .tokens = {"1:1 ident a", "1:2 punct = alone", "1:3 punct # alone", "1:3 open [",
                  "1:3 ident doc", "1:3 punct = alone", "1:3 literal \" d\"", "1:3 close ]",
                  "2:1 ident b"}},
  };
  for (const Case& c : cases) expect_tokens(c);
}

// The message must match in full, not as a part. Line and column count from 1, and the column
// counts characters: in `a \xE2\x82\xAC` the three-byte sign is one character at column 3.
struct ErrorCase {
  const char* input;
  const char* message;
  std::uint32_t line, column;
};

TEST(Lexer, Errors) {
  // The position depends on the error. An unterminated or unknown-prefix token is reported at its
  // start, while a fault inside a literal points into it: the bad digit of `0b12` is at 4, and
  // `"\q"` gives 3, the letter after the backslash. For `{ (` the innermost open group is named.
  // These inputs go through lex_str, where a leading byte-order mark is an unknown token, although
  // lex_file accepts it.
  const ErrorCase cases[] = {
      {"(]", "mismatched closing delimiter: `]`, the group opened with `(`", 1, 2},
      {"a )", "unexpected closing delimiter: `)`", 1, 3},
      {"{ (\n", "unclosed delimiter: `(`", 1, 3},
      {"x \"abc", "unterminated double quote string", 1, 3},
      {"b\"abc", "unterminated double quote byte string", 1, 1},
      {"r#\"abc\"", "unterminated raw string", 1, 1},
      {"'", "unterminated character literal", 1, 1},
      {"'ab'", "character literal may only contain one codepoint", 1, 1},
      {"x 'r#a'", "character literal may only contain one codepoint", 1, 3},
      {"''", "empty character literal", 1, 1},
      {"'\t'", "character constant must be escaped: `\\t`", 1, 2},
      {"a /* b", "unterminated block comment", 1, 3},
      {"/** b", "unterminated block doc-comment", 1, 1},
      {"\\", "unknown start of token: \\", 1, 1},
      {"a \xE2\x82\xAC", "unknown start of token: \\u{20ac}", 1, 3},
      {"x\x01", "unknown start of token: \\u{1}", 1, 2},
      {"\xEF\xBB\xBFx", "unknown start of token: \\u{feff}", 1, 1},
      {"ok \xff", "invalid UTF-8 in source text", 1, 4},
      {"ok \xC0\x80", "invalid UTF-8 in source text", 1, 4},
      {"\"\\q\"", "unknown character escape: `q`", 1, 3},
      {"\"\\x80\"", "out of range hex escape", 1, 2},
      {"\"\\u{d800}\"", "invalid unicode character escape", 1, 2},
      {"\"\\u{1234567}\"", "overlong unicode escape", 1, 2},
      {"b\"\\u{1}\"", "unicode escape in byte string", 1, 3},
      {"b\"\xC3\xA9\"", "non-ASCII character in byte string literal", 1, 3},
      {"c\"\\0\"", "null characters in C string literals are not supported", 1, 3},
      {"x = \"a\rb\"", "bare CR not allowed in string, use `\\r` instead", 1, 7},
      {"x /// a\rb", "bare CR not allowed in doc-comment", 1, 8},
      {"r\"a\rb\"", "bare CR not allowed in raw string", 1, 4},
      {"br#x", "found invalid character; only `#` is allowed in raw string delimitation: x", 1, 1},
      {"r#_", "`_` cannot be a raw identifier", 1, 1},
      {"r#crate", "`crate` cannot be a raw identifier", 1, 1},
      {"'r#_", "`_` cannot be a raw lifetime", 1, 1},
      {"'r#self", "`self` cannot be a raw lifetime", 1, 1},
      {"'1a", "lifetimes cannot start with a number", 1, 1},
      {"'a#", "prefix `'a` is unknown", 1, 1},
      {"foo#bar", "prefix `foo` is unknown", 1, 1},
      {"c'a'", "prefix `c` is unknown", 1, 1},
      {"1e", "expected at least one digit in exponent", 1, 1},
      {"1em", "expected at least one digit in exponent", 1, 1},
      {"0b", "no valid digits found for number", 1, 1},
      {"0b12", "invalid digit for a base 2 literal", 1, 4},
      {"0x1.5", "hexadecimal float literal is not supported", 1, 1},
      {"\"a\"_", "underscore literal suffix is not allowed", 1, 4},
  };
  for (const ErrorCase& c : cases) {
    LexResult r = lex_str(c.input);
    if (r) {
      // ADD_FAILURE records the failure without leaving the test, and `continue` then skips the
      // checks below, since a successful result has no error to read.
      ADD_FAILURE() << "input `" << c.input << "` lexed without error";
      continue;
    }
    EXPECT_EQ(r.error().message, c.message) << "input `" << c.input << "`";
    EXPECT_EQ(r.error().line, c.line) << "input `" << c.input << "`";
    EXPECT_EQ(r.error().column, c.column) << "input `" << c.input << "`";
  }
}

TEST(Lexer, DeepNestingNeedsNoStack) {
  // One recursive call for each level would run out of stack long before 200,000. The tree built
  // from this text is also destroyed when the test ends, so releasing it has to cope with the same
  // depth.
  std::string text(200'000, '(');
  text += std::string(200'000, ')');
  LexResult r = lex_str(text);
  ASSERT_TRUE(r);
  // size() counts the trees at the top level, and all the parentheses lie inside the outermost
  // one, so the answer is 1.
  EXPECT_EQ(r->size(), 1u);
  // The same depth without any closing bracket takes the error path, which must also return
  // normally.
  EXPECT_FALSE(lex_str(std::string(200'000, '[')));
}

TEST(Lexer, LexStrGivesEveryTokenTheSpanAndTreatsCrlfAsLf) {
  // The index is only compared with itself below. It is passed explicitly so that a token which
  // got some other span would show.
  Span span = Span::from_index(12345);
  LexResult r = lex_str("a\r\n/// d\r\n\"x\r\ny\"", span);
  ASSERT_TRUE(r);
  // The four trees are `a`, the `#` and the bracket group made from the doc comment, and the
  // string literal. The indices used below rest on that order.
  ASSERT_EQ(r->size(), 4u);
  EXPECT_EQ((*r)[0].span(), span);
  EXPECT_EQ((*r)[2].group()->span_close(), span);
  // The line ending inside the literal is turned from CRLF to LF too, and text() still includes
  // the quotes.
  EXPECT_EQ((*r)[3].literal()->text(), "\"x\ny\"");
}

// A byte-order mark at the start of a file is no character of it: positions on the first line
// count from the character after it, as rustc 1.95 gives them (`x` at 1:1, the `\\` of the
// error at 1:3, the `,` of the parse error at 1:35). Only the file's first bytes are a mark.
TEST(LexTool, ByteOrderMarkTakesNoColumn) {
  // These cases run the command-line tool on a real file, so reading the bytes, lexing and
  // printing positions are tested together. The mark is three bytes long, yet `x` is expected at
  // 1:1 and `y` at 1:3.
  test::ScratchFile tokens("bom_tokens.rs", "\xEF\xBB\xBFx y\nz");
  test::Captured lex = test::capture(test::tool("lex " + tokens.path()));
  EXPECT_EQ(lex.status, 0) << lex.err;
  EXPECT_EQ(lex.out, "1:1 ident x\n1:3 ident y\n2:1 ident z\n");

  test::ScratchFile bad_token("bom_lex_error.rs", "\xEF\xBB\xBFx \\\n");
  test::Captured lex_error = test::capture(test::tool("lex " + bad_token.path()));
  EXPECT_EQ(lex_error.status, 1);
  EXPECT_EQ(lex_error.err, "error: unknown start of token: \\\n--> " + bad_token.path() + ":1:3\n");

  test::ScratchFile bad_item("bom_parse_error.rs",
                             "\xEF\xBB\xBF#[derive(FromMeta)] struct S { x: , }\n");
  // Both commands have to parse the item, so both must report the missing type at the same place.
  // The `,` is the 35th character after the mark; counting the mark would give 36.
  for (const char* command : {"parse", "expand"}) {
    test::Captured run = test::capture(test::tool(std::string(command) + " " + bad_item.path()));
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err, "error: expected type\n--> " + bad_item.path() + ":1:35\n") << command;
  }

  // A mark further on is a character like any other, and lexes as none.
  test::ScratchFile later("bom_later.rs", "x\xEF\xBB\xBF");
  EXPECT_EQ(test::capture(test::tool("lex " + later.path())).err,
            "error: unknown start of token: \\u{feff}\n--> " + later.path() + ":1:2\n");
}

// tests/golden/lex/varied.txt is rustc's own listing of the fixture, written by the compiler
// through shared/tools/rustc-lex: `rustc-lex tests/fixtures/varied.rs >
// tests/golden/lex/varied.txt`.
TEST(LexTool, FixtureListingEqualsTheCompilers) {
  std::string fixture = std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/varied.rs";
  test::Captured run = test::capture(test::tool("lex " + fixture));
  // The status is asserted before the listings are compared, so a lexing error shows up as the
  // tool's own message and not as a long difference from the golden file.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            test::read_file(std::string(MORVANE_SOURCE_DIR) + "/tests/golden/lex/varied.txt"));
}

TEST(LexTool, ErrorGoesToStderrWithPosition) {
  test::ScratchFile in("bad.rs", "fn f() {\n  x )\n");
  test::Captured run = test::capture(test::tool("lex " + in.path()));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "error: mismatched closing delimiter: `)`, the group opened with `{`\n--> " +
                         in.path() + ":2:5\n");
}

}  // namespace
}  // namespace morvane::syntax
