// Templates, checked token by token with spans.
//
// Streams are flattened into one line per token (`punct : joint @7`, groups as `open (` ...
// `close )` with their delimiters' spans), so a failure lists each mismatching index.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"
#include "tools/readable/literal.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::syntax {
namespace {

// Fills quote templates with bound values and checks the resulting tokens, their spacing and their
// spans. Each test flattens the filled stream into one string per token and compares it with a
// list written by hand, while misuse is run through a callable that has to end in a Fatal. The
// fill span has index 7 and the spans of bound values start at 100, so the number after @ tells
// whether a token came from the template or from a value. Templates are mostly function-local
// statics that several fills share, so a fill must not depend on the one before it.
const Span AT = Span::from_index(7);

// The offset of 100 keeps value spans clear of the fill span 7 and the call-site span, which
// prints as 0. For example user(50) prints as @150.
Span user(std::uint32_t n) { return Span::from_index(100 + n); }

// Walks the tree depth first and appends to out, so one group yields its open line, its contents
// and its close line. The number of lines is therefore larger than the stream's own size once
// there is a group.
void flatten(const TokenStream& stream, std::vector<std::string>& out) {
  // Indexed by the numeric value of Delimiter, here and in the table below. The order parenthesis,
  // brace, bracket, none must match the enum, or groups would print with the wrong signs.
  static constexpr const char* open[] = {"(", "{", "[", "∅"};
  static constexpr const char* close[] = {")", "}", "]", "∅"};
  for (const TokenTree& tree : stream) {
    std::string at = " @" + std::to_string(tree.span().index());
    if (const Group* g = tree.group()) {
      auto d = static_cast<int>(g->delimiter());
      // A group prints its opening and closing spans separately, not the span of the whole tree
      // held in at, so a wrong closing span shows up on its own line.
      out.push_back(std::string("open ") + open[d] + " @" + std::to_string(g->span_open().index()));
      flatten(g->stream(), out);
      out.push_back(std::string("close ") + close[d] + " @" +
                    std::to_string(g->span_close().index()));
    } else if (const Ident* i = tree.ident()) {
      out.push_back("ident " + i->to_string() + at);
    } else if (const Punct* p = tree.punct()) {
      out.push_back(std::string("punct ") + p->as_char() + (p->is_joint() ? " joint" : " alone") +
                    at);
    } else {
      // Reached only when the tree is no group, identifier or punctuation, so literal() is
      // dereferenced without a check. A further kind of tree would need its own branch before this
      // one.
      out.push_back("literal " + std::string(tree.literal()->text()) + at);
    }
  }
}

// Compares every token and reports each mismatch by index.
::testing::AssertionResult has_tokens(const TokenStream& stream,
                                      const std::vector<std::string>& expected) {
  std::vector<std::string> actual;
  flatten(stream, actual);
  std::string diff;
  // Runs to the longer of the two lists, with (none) for the side that has ended. With 2 actual
  // tokens and 3 expected, index 2 reports got (none) instead of reading past the end. One dropped
  // token shifts all later indexes, so the first line of the diff is the one to look at.
  for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
    const std::string a = i < actual.size() ? actual[i] : "(none)";
    const std::string e = i < expected.size() ? expected[i] : "(none)";
    if (a != e) diff += "\n  [" + std::to_string(i) + "] expected " + e + ", got " + a;
  }
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual.size() << " tokens, " << expected.size() << " expected:" << diff;
}

::testing::AssertionResult is_fatal(const std::function<void()>& run, const std::string& message) {
  // Only Fatal is caught. Any other exception passes through to the test framework and is not
  // mistaken for the expected stop.
  try {
    run();
  } catch (const Fatal& e) {
    // A substring is enough, so a case can name just the part of the message that matters to it.
    if (std::string(e.what()).find(message) != std::string::npos) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "fatal message `" << e.what() << "` lacks `" << message << "`";
  }
  // Reached when run returns normally, which means that the misuse was accepted.
  return ::testing::AssertionFailure() << "no fatal stop; expected `" << message << "`";
}

// A stand-in for a syntax-tree node: writes itself as tokens.
struct FakeType {
  // Both tokens carry spans of their own, 150 and 151, so a fill that stamped its span on a node's
  // tokens would print @7 here and fail.
  void to_tokens(TokenStream& out) const {
    out.push_back(Punct('&', Spacing::Alone, user(50)));
    out.push_back(Ident("str", user(51)));
  }
};

TEST(Template, OwnTokensTakeTheFillSpanWithLexedSpacing) {
  static const auto t = R"(
      use ::morvane::Spanned;  // comments are dropped
      let mut __list = __meta.list()?;
      #[allow(unused_assignments)] x => 'a' r#type "s"
  )"_template;
  // Spacing follows from what touches the sign in the template text. The ? is joint because ;
  // comes right after it, and = is joint before > but alone before a space. The # before [ is
  // alone, since a bracket opens a group and is no punctuation.
  EXPECT_TRUE(has_tokens(
      t.fill(AT),
      {
          "ident use @7",     "punct : joint @7", "punct : alone @7", "ident morvane @7",
          "punct : joint @7", "punct : alone @7", "ident Spanned @7", "punct ; alone @7",
          "ident let @7",     "ident mut @7",     "ident __list @7",  "punct = alone @7",
          "ident __meta @7",  "punct . alone @7", "ident list @7",    "open ( @7",
          "close ) @7",       "punct ? joint @7", "punct ; alone @7", "punct # alone @7",
          "open [ @7",        "ident allow @7",   "open ( @7",        "ident unused_assignments @7",
          "close ) @7",       "close ] @7",       "ident x @7",       "punct = joint @7",
          "punct > alone @7", "literal 'a' @7",   "ident r#type @7",  "literal \"s\" @7",
      }));
  // A second fill at another span writes the same tokens there.
  TokenStream again = t.fill(user(0));
  // Counts top-level trees only: the 32 flattened lines above come from 26 trees, because the
  // groups' contents and delimiters are not counted. Asserted, as the next lines index into the
  // stream.
  ASSERT_EQ(again.size(), 26u);
  EXPECT_EQ(again[0].span(), user(0));
  // Tree 18 is the # of the attribute, so tree 19 is its bracket group.
  EXPECT_EQ(again[19].group()->span_close(), user(0));
}

TEST(Template, IsLexedOnItsFirstFillOnly) {
  const Template t("a(#X)");
  // Read after the constructor has run. If the constructor did the lexing, the count would not
  // move during the fills and the check for exactly one more would fail. The counter is shared by
  // all templates, which is why the test compares a difference and not a total.
  const std::uint64_t before = Template::lex_count();
  for (int i = 0; i < 3; ++i) (void)t.fill(AT, {{"X", Ident("x", user(0))}});
  EXPECT_EQ(Template::lex_count(), before + 1);
}

TEST(Template, InterpolatedValuesKeepTheirTokensAndSpans) {
  static const auto t = "f(#IDENT, #LIT, #STREAM, #GROUP, #NODE, #NONE, #SOME);"_template;
  TokenStream stream{Ident("a", user(1)), Punct('+', user(2)), Ident("b", user(3))};
  Group group(Delimiter::Bracket, TokenStream{unsuffixed_literal(std::int64_t{1}, user(5))},
              user(4), user(4), user(6));
  std::optional<Ident> none;
  std::optional<Ident> some = Ident("s", user(8));
  TokenStream out = t.fill(AT, {{"IDENT", Ident("x", user(0))},
                                {"LIT", Literal::string("x", Span::call_site())},
                                {"STREAM", stream},
                                {"GROUP", group},
                                {"NODE", FakeType{}},
                                {"NONE", none},
                                {"SOME", some}});
  EXPECT_TRUE(has_tokens(
      out, {
               "ident f @7",         "open ( @7",        "ident x @100",     "punct , alone @7",
               "literal \"x\" @0",   "punct , alone @7",
               "ident a @101",  // spliced, not wrapped in a group
               "punct + alone @102", "ident b @103",     "punct , alone @7", "open [ @104",
               "literal 1 @105",     "close ] @106",     "punct , alone @7", "punct & alone @150",
               "ident str @151",     "punct , alone @7",
               "punct , alone @7",  // the empty optional writes nothing
               "ident s @108",       "close ) @7",       "punct ; alone @7",
           }));
}

TEST(Template, ParsedSyntaxNodesInterpolateWithTheirSourceSpans) {
  static const auto t = "<#TYPE>::default()"_template;
  // The text is registered as a source file so that its tokens get spans with positions. Tokens
  // from lex_str print as @0 and could not show which character they came from.
  const SourceFile& file = SourceMap::global().add("quote_type.rs", "Option<u8>");
  auto type = parse_type(*lex_file(file));
  ASSERT_TRUE(type);
  // Turns a byte offset in the file into the span index that flatten prints. In Option<u8> the
  // offsets are 0 for Option, 6 for <, 7 for u8 and 9 for the closing >. The indexes are asked of
  // the file because the source map is global to the process.
  auto at = [&](std::size_t offset) { return std::to_string(file.span_at(offset).index()); };
  EXPECT_TRUE(has_tokens(
      t.fill(AT, {{"TYPE", *type}}),
      {"punct < alone @7", "ident Option @" + at(0), "punct < alone @" + at(6),
       "ident u8 @" + at(7), "punct > alone @" + at(9), "punct > joint @7", "punct : joint @7",
       "punct : alone @7", "ident default @7", "open ( @7", "close ) @7"}));
}

// A long node, written twice inside a group with template trees after it.
TEST(Template, LongNodesWriteWholeInsideGroups) {
  static const auto t = "f(<#TYPE>::default(), #TYPE, end)"_template;
  auto type = parse_type(*lex_str("a::b::c::d::e<f, g, h, i>"));
  ASSERT_TRUE(type);
  // The 22 tokens of the type, all @0 because lex_str gives them the call-site span. They stand
  // out from the template's tokens at @7 on both sides.
  std::vector<std::string> ty = {
      "ident a @0",       "punct : joint @0", "punct : alone @0", "ident b @0",
      "punct : joint @0", "punct : alone @0", "ident c @0",       "punct : joint @0",
      "punct : alone @0", "ident d @0",       "punct : joint @0", "punct : alone @0",
      "ident e @0",       "punct < alone @0", "ident f @0",       "punct , alone @0",
      "ident g @0",       "punct , alone @0", "ident h @0",       "punct , alone @0",
      "ident i @0",       "punct > alone @0"};
  std::vector<std::string> expected = {"ident f @7", "open ( @7", "punct < alone @7"};
  expected.insert(expected.end(), ty.begin(), ty.end());
  expected.insert(expected.end(),
                  {"punct > joint @7", "punct : joint @7", "punct : alone @7", "ident default @7",
                   "open ( @7", "close ) @7", "punct , alone @7"});
  // The second writing must be as complete as the first, so filling one hole must not use up the
  // node. The tokens after it show that writing resumes at the right place: 3 + 22 + 7 + 22 + 3
  // makes 57 lines in all.
  expected.insert(expected.end(), ty.begin(), ty.end());
  expected.insert(expected.end(), {"punct , alone @7", "ident end @7", "close ) @7"});
  EXPECT_TRUE(has_tokens(t.fill(AT, {{"TYPE", *type}}), expected));
}

TEST(Template, PunctBeforeAHoleIsWrittenAlone) {
  // `<#TYPE>` lexes `<` joint with the hole's `#`; the value is not meant to glue to it.
  static const auto t = "<#TYPE>::from_meta(__i)?; x=#V; ##NAME"_template;
  // NAME is left unbound on purpose: after ## it is a plain identifier, and a real hole without a
  // binding would stop the fill. V is itself an =, so both signs must come out alone, or x=#V
  // would read as the operator ==.
  TokenStream out = t.fill(AT, {{"TYPE", FakeType{}}, {"V", Punct('=', user(9))}});
  EXPECT_TRUE(has_tokens(out, {
                                  "punct < alone @7",
                                  "punct & alone @150",
                                  "ident str @151",
                                  "punct > joint @7",
                                  "punct : joint @7",
                                  "punct : alone @7",
                                  "ident from_meta @7",
                                  "open ( @7",
                                  "ident __i @7",
                                  "close ) @7",
                                  "punct ? joint @7",
                                  "punct ; alone @7",
                                  "ident x @7",
                                  "punct = alone @7",
                                  "punct = alone @109",
                                  "punct ; alone @7",
                                  "punct # alone @7",  // `##` is one literal `#`
                                  "ident NAME @7",
                              }));
}

TEST(Template, RepetitionWritesEachElementWithSeparators) {
  // The separator stands between the closing parenthesis and the star. It is written between
  // elements only, so n elements give n - 1 separators, and none are written for zero or one.
  static const auto list = "[#(#ITEMS),*]"_template;
  static const auto plain = "#(#ITEMS)*"_template;
  // A separator may be one operator made of several signs. Its = stays joint with the >, so the
  // two still read as => in the output.
  static const auto arrows = "#(#ITEMS) => *"_template;
  std::vector<Ident> none;
  std::vector<Ident> one{Ident("a", user(1))};
  std::vector<Ident> many{Ident("a", user(1)), Ident("b", user(2)), Ident("c", user(3))};

  // An empty sequence is valid and writes nothing, while the brackets outside the repetition
  // remain.
  EXPECT_TRUE(has_tokens(list.fill(AT, {{"ITEMS", none}}), {"open [ @7", "close ] @7"}));
  EXPECT_TRUE(
      has_tokens(list.fill(AT, {{"ITEMS", one}}), {"open [ @7", "ident a @101", "close ] @7"}));
  EXPECT_TRUE(has_tokens(list.fill(AT, {{"ITEMS", many}}),
                         {"open [ @7", "ident a @101", "punct , alone @7", "ident b @102",
                          "punct , alone @7", "ident c @103", "close ] @7"}));
  EXPECT_TRUE(has_tokens(plain.fill(AT, {{"ITEMS", many}}),
                         {"ident a @101", "ident b @102", "ident c @103"}));
  EXPECT_TRUE(has_tokens(arrows.fill(AT, {{"ITEMS", one}}), {"ident a @101"}));
  EXPECT_TRUE(has_tokens(arrows.fill(AT, {{"ITEMS", many}}),
                         {"ident a @101", "punct = joint @7", "punct > alone @7", "ident b @102",
                          "punct = joint @7", "punct > alone @7", "ident c @103"}));
}

TEST(Template, RepetitionWalksParallelSequencesAndRepeatsSingleValues) {
  // Single-valued holes in the body are written again for every element.
  static const auto t = "Self { #(#FIELD: #FIELD.or_else(#DEFAULT)?),* }"_template;
  std::vector<Ident> fields{Ident("a", user(1)), Ident("b", user(2))};
  TokenStream def{Ident("d", user(9))};
  EXPECT_TRUE(
      has_tokens(t.fill(AT, {{"FIELD", fields}, {"DEFAULT", def}}),
                 {
                     "ident Self @7",    "open { @7",        "ident a @101",     "punct : alone @7",
                     "ident a @101",     "punct . alone @7", "ident or_else @7", "open ( @7",
                     "ident d @109",     "close ) @7",       "punct ? alone @7", "punct , alone @7",
                     "ident b @102",     "punct : alone @7", "ident b @102",     "punct . alone @7",
                     "ident or_else @7", "open ( @7",        "ident d @109",     "close ) @7",
                     "punct ? alone @7", "close } @7",
                 }));

  static const auto pairs = "#(#KEY = #VALUE);*"_template;
  std::vector<TokenStream> values{TokenStream{unsuffixed_literal(std::int64_t{1}, user(3))},
                                  TokenStream{Ident("x", user(4)), Punct('?', user(5))}};
  EXPECT_TRUE(
      has_tokens(pairs.fill(AT, {{"KEY", fields}, {"VALUE", values}}),
                 {"ident a @101", "punct = alone @7", "literal 1 @103", "punct ; alone @7",
                  "ident b @102", "punct = alone @7", "ident x @104", "punct ? alone @105"}));
}

TEST(Template, HolesAndRepetitionsNestInsideGroups) {
  static const auto t = "f(#A, [#B, { #(g(#XS)),* }]);"_template;
  std::vector<Literal> xs{unsuffixed_literal(std::int64_t{1}, user(3)),
                          unsuffixed_literal(std::int64_t{2}, user(4))};
  EXPECT_TRUE(
      has_tokens(t.fill(AT, {{"A", Ident("a", user(1))}, {"B", Ident("b", user(2))}, {"XS", xs}}),
                 {
                     "ident f @7",       "open ( @7",    "ident a @101",     "punct , alone @7",
                     "open [ @7",        "ident b @102", "punct , alone @7", "open { @7",
                     "ident g @7",       "open ( @7",    "literal 1 @103",   "close ) @7",
                     "punct , alone @7", "ident g @7",   "open ( @7",        "literal 2 @104",
                     "close ) @7",       "close } @7",   "close ] @7",       "close ) @7",
                     "punct ; alone @7",
                 }));
}

// Streams bound as rvalues or as copies fill alike, and a stream someone else still holds
// stays as it was.
TEST(Template, StreamsBoundAsTemporariesFillLikeCopies) {
  // The three bindings differ in use: X is written once at top level, Y is the whole body of a
  // group, and Z is written twice. Z's first writing must leave its tokens in place for the
  // second, although the stream was bound as a temporary.
  static const auto t = "a #X [#Y] #Z #Z"_template;
  const auto make = [](std::uint32_t n) {
    return TokenStream{
        Ident("s", user(n)),
        TokenTree(Group(Delimiter::Parenthesis, TokenStream{Ident("g", user(n + 1))}, user(n)))};
  };
  TokenStream kept = make(10);
  // Y binds a copy made from kept, which the test goes on holding while the fill writes.
  TokenStream out = t.fill(AT, {{"X", make(1)}, {"Y", TokenStream(kept)}, {"Z", make(20)}});
  EXPECT_TRUE(
      has_tokens(out, {"ident a @7", "ident s @101", "open ( @101", "ident g @102", "close ) @101",
                       "open [ @7", "ident s @110", "open ( @110", "ident g @111", "close ) @110",
                       "close ] @7", "ident s @120", "open ( @120", "ident g @121", "close ) @120",
                       "ident s @120", "open ( @120", "ident g @121", "close ) @120"}));
  // If filling Y had moved or changed trees shared with the copy, kept would now be empty or
  // altered.
  EXPECT_TRUE(has_tokens(kept, {"ident s @110", "open ( @110", "ident g @111", "close ) @110"}));
}

// Group bodies of every shape (empty, leaves only, leaves around an empty group, a hole with
// more, a hole alone) come out as written.
TEST(Template, GroupBodiesOfEveryShape) {
  // X is used with a token after it and as the only content of a group, so both ways of building a
  // body are checked with the same value.
  static const auto t = "f() (a b) (a () b) [#X c] {#X}"_template;
  TokenStream stream{Ident("s", user(1)), Punct('+', user(2))};
  const char* const x_stream[] = {"ident s @101", "punct + alone @102"};
  const char* const x_ident[] = {"ident i @103"};
  // The same template is filled with a stream of two tokens and then with one identifier. Tokens
  // wraps both kinds of value, so they fit in one list beside the lines each should write.
  for (const auto& [value, x] :
       {std::pair{Tokens(stream),
                  std::vector<std::string>(std::begin(x_stream), std::end(x_stream))},
        std::pair{Tokens(Ident("i", user(3))),
                  std::vector<std::string>(std::begin(x_ident), std::end(x_ident))}}) {
    std::vector<std::string> expected = {"ident f @7", "open ( @7",  "close ) @7", "open ( @7",
                                         "ident a @7", "ident b @7", "close ) @7", "open ( @7",
                                         "ident a @7", "open ( @7",  "close ) @7", "ident b @7",
                                         "close ) @7", "open [ @7"};
    expected.insert(expected.end(), x.begin(), x.end());
    expected.insert(expected.end(), {"ident c @7", "close ] @7", "open { @7"});
    expected.insert(expected.end(), x.begin(), x.end());
    expected.push_back("close } @7");
    EXPECT_TRUE(has_tokens(t.fill(AT, {{"X", value}}), expected));
  }
}

TEST(Template, TheKeyedFieldPieceReadsLikeItsRust) {
  static const auto keyed_piece = R"(
      if __name == #NAME {
          if #FIELD.is_some() { return Err(__span.error(format!("duplicate attribute parameter: {}", #NAME))); }
          #FIELD = Some(<#TYPE>::from_meta(__meta)?);
          continue;
      }
  )"_template;
  // The fill span is itself a user span here, 120, so the template's own tokens and the bound
  // field name at 121 must still be told apart.
  const Span field_span = user(20);
  TokenStream out = keyed_piece.fill(field_span, {{"NAME", Literal::string("second")},
                                                  {"FIELD", Ident("second", user(21))},
                                                  {"TYPE", FakeType{}}});
  // The operator == counts as two trees, which puts NAME at index 4 and the braces at index 5. The
  // fixed indexes below rest on this count.
  ASSERT_EQ(out.size(), 6u);  // if, __name, =, =, NAME, { ... }
  EXPECT_TRUE(out[4].is_literal());
  // The literal was made without a span and has the call-site one. A fill must leave that as it is
  // and not replace it with the fill span.
  EXPECT_EQ(out[4].span(), Span::call_site());
  const Group& body = *out[5].group();
  EXPECT_EQ(body.span_open(), field_span);
  // The body starts with if at index 0, so index 1 is the first FIELD and index 2 is the dot from
  // the template.
  EXPECT_EQ(body.stream()[1].span(), user(21));  // FIELD in `if FIELD.is_some()`
  EXPECT_EQ(body.stream()[2].span(), field_span);
  // Holes are listed once each, in the order of their first appearance, although NAME and FIELD
  // both stand twice in the text.
  EXPECT_EQ(keyed_piece.holes(), (std::vector<std::string_view>{"NAME", "FIELD", "TYPE"}));
}

TEST(Template, HolesWithLongNamesBindByTheirWholeName) {
  // These names agree in their length and first characters: only the whole name tells them
  // apart.
  // A `Template`, as the names are not all known when the program is compiled.
  static const Template t("#FIELD_NAME_A #FIELD_NAME_B");
  const std::string runtime_name = "FIELD_NAME_B";
  // The bindings are given in the reverse order of the holes, so matching by position would swap a
  // and b. The name is a view into runtime_name, which has to outlive the fill.
  TokenStream out = t.fill(AT, {{std::string_view(runtime_name), Ident("b", user(2))},
                                {"FIELD_NAME_A", Ident("a", user(1))}});
  EXPECT_TRUE(has_tokens(out, {"ident a @101", "ident b @102"}));
  Ident x("x", user(0));
  // FIELD_NAME_B has no binding here either, but the message must name the binding that matches no
  // hole.
  EXPECT_TRUE(is_fatal(
      [&] {
        (void)t.fill(AT, {{"FIELD_NAME_A", x}, {"FIELD_NAME_C", x}});
      },
      "there is no hole `#FIELD_NAME_C` to fill"));
}

TEST(Template, MisuseIsFatalWithAClearMessage) {
  // Run-time templates: a checked one refuses a binding of no hole as it is compiled.
  static const Template pair("#A + #B");
  static const Template rep("#(#XS, #YS),*");
  static const Template single("#(#X),*");
  std::vector<Ident> two{Ident("a", user(1)), Ident("b", user(2))};
  std::vector<Ident> three{Ident("a", user(1)), Ident("b", user(2)), Ident("c", user(3))};
  Ident x("x", user(0));
  // The callables hold references to the locals above, so the table must be run within this test.
  // The cases that build a template on the spot also call fill, because the text is not lexed
  // until then and a bad one would otherwise go unnoticed.
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string message;
  } cases[] = {
      {"unfilled hole",
       [&] {
         (void)pair.fill(AT, {{"A", x}});
       },
       "`#A + #B`: hole `#B` is not filled"},
      {"binding without hole",
       [&] {
         (void)pair.fill(AT, {{"A", x}, {"B", x}, {"C", x}});
       },
       "there is no hole `#C` to fill"},
      {"filled twice",
       [&] {
         (void)pair.fill(AT, {{"A", x}, {"A", x}, {"B", x}});
       },
       "hole `#A` is filled twice"},
      {"sequence outside a repetition",
       [&] {
         (void)pair.fill(AT, {{"A", two}, {"B", x}});
       },
       "`#A` is filled with a sequence but stands outside any repetition"},
      {"unequal lengths",
       [&] {
         (void)rep.fill(AT, {{"XS", two}, {"YS", three}});
       },
       "differ in length: `#XS` has 2 elements, `#YS` has 3"},
      {"repetition over single values",
       [&] {
         (void)single.fill(AT, {{"X", x}});
       },
       "needs a sequence to repeat over, but `#X` holds a single value"},
      {"lower-case hole", [] { (void)Template("#name").fill(AT); }, "`#name` is not a hole"},
      {"nested repetition", [] { (void)Template("#(#(#X)*)*").fill(AT); }, "do not nest"},
      {"repetition without star", [] { (void)Template("#(#X),").fill(AT); },
       "must be followed by `*`"},
      {"repetition without hole", [] { (void)Template("#(a),*").fill(AT); },
       "must hold at least one hole"},
      {"long separator", [] { (void)Template("#(#X) a b *").fill(AT); },
       "one token or one operator"},
      {"template that does not lex", [] { (void)Template("f(").fill(AT); }, "does not lex"},
  };
  // Uses EXPECT, so one wrong message does not hide the cases after it, and what names the case
  // that failed.
  for (const Case& c : cases) EXPECT_TRUE(is_fatal(c.run, c.message)) << c.what;
}

// The compile-time reading of a checked template's text finds the holes the engine finds, and
// none inside comments, strings, characters or raw strings. (Its refusals are compile errors:
// tests/compile_fail.)
TEST(CheckedTemplate, ItsCompileTimeReadingFindsTheEnginesHoles) {
  using quote_detail::writes_hole;
  static_assert(writes_hole("a #X b", "X") && !writes_hole("a #X b", "Y"));
  // A space between # and the name still makes a hole, and a hole inside a repetition is found
  // like one outside.
  static_assert(writes_hole("f(# X)", "X") && writes_hole("#(#XS),*", "XS"));
  static_assert(writes_hole("#[doc = \"#NOT\"] #YES", "YES"));
  // The escaped quote does not end the string, so the second #NOT is still string text.
  static_assert(!writes_hole("\"#NOT \\\" #NOT\"", "NOT"));
  static_assert(!writes_hole("// #NOT\n /* #NOT /* #NOT */ */ x", "NOT"));
  // A raw string opened with r#" ends only at "#, so the lone quote in the middle is part of it
  // and the #NOT after that quote is too.
  static_assert(!writes_hole("r#\"#NOT \" #NOT\"# r\"#NOT\"", "NOT"));
  // The escaped quote in the second character literal must not end it early. Finding Y shows that
  // the reader is back in plain code afterwards.
  static_assert(!writes_hole("'#' '\\'' #Y", "NOT") && writes_hole("'#' '\\'' #Y", "Y"));
  // The quote of a lifetime opens no character literal, and the # of a raw identifier starts no
  // hole. Misreading either could swallow the X that follows.
  static_assert(writes_hole("&'a T #X", "X") && writes_hole("r#type #X", "X"));
  static_assert(!writes_hole("##NOT", "NOT"));
  // What the engine lexes agrees.
  const Template engine("#[doc = \"#NOT\"] ##NOT r#type 'a' &'a T # X");
  // The same traps in one text, read by the engine itself: only the last # X is a hole. holes() is
  // called here without any fill before it.
  EXPECT_EQ(engine.holes(), std::vector<std::string_view>{"X"});
}

TEST(Template, FillIntoAppendsAfterWhatTheStreamHolds) {
  static const auto call = "#F()"_template;
  TokenStream out{Ident("own", user(31))};
  // The parentheses take the span of this call, 130, and those of the next call take 7. What is
  // already in the stream, including the tokens of the first call, keeps its spans.
  call.fill_into(out, user(30), {{"F", Ident("f", user(32))}});
  call.fill_into(out, AT, {{"F", Ident("g", user(33))}});
  EXPECT_TRUE(has_tokens(out, {"ident own @131", "ident f @132", "open ( @130", "close ) @130",
                               "ident g @133", "open ( @7", "close ) @7"}));
}

// A fill that stops halfway (a repetition's lengths differ inside a group) still lets go of
// what it wrote before: here a group sharing a stream's trees, which must be the stream's alone
// again afterwards (a change of it then copies nothing).
TEST(Template, AFillThatStopsLetsGoOfWhatItWrote) {
  static const auto t = "f (#S) [#(#XS, #YS),*]"_template;
  std::vector<Ident> two{Ident("a", user(1)), Ident("b", user(2))};
  std::vector<Ident> three{Ident("a", user(1)), Ident("b", user(2)), Ident("c", user(3))};
  TokenStream s = *lex_str("a b");
  // Remembers where the trees of s are stored, to tell later whether they were copied.
  const TokenTree* trees = s.begin();
  const std::string message = "differ in length: `#XS` has 2 elements, `#YS` has 3";
  // S is written into its group before the bracket group is reached, where 2 elements meet 3 and
  // the fill stops. At that moment the half-built output still shares the trees of s.
  EXPECT_TRUE(is_fatal([&] { (void)t.fill(AT, {{"S", s}, {"XS", two}, {"YS", three}}); }, message));
  // make_mut copies the trees if anyone else still shares them. An unchanged address means that s
  // is the sole holder again, so neither the abandoned output nor the bindings kept a reference.
  EXPECT_EQ(s.make_mut().data(), trees);
}

}  // namespace
}  // namespace morvane::syntax
