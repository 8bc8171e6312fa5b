/*
 * Checks how a Diagnostic is built, printed, emitted as compile_error! tokens and converted to and
 * from syntax::Error. Token tests flatten a stream into one string per token with dump and compare
 * it with lists put together by invocation and concat. Conversion tests compare the (span index,
 * text) pairs from messages, or the indented tree from shape. Much of the expected label text is
 * produced by Line itself, so those checks pin down where a line goes rather than how it is
 * spelled.
 */
#include "diagnostics/diagnostic.hpp"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/line.hpp"
#include "tools/readable/diagnostic_debug.hpp"

namespace morvane::diagnostics {
namespace {

using syntax::Delimiter;
using syntax::TokenTree;

// The indices differ from each other and from the call site's 0, so an expected `@7`, `@11` or
// `@0` tells which span a token or message took.
const Span S = Span::from_index(7);
const Span T = Span::from_index(11);
const Span CALL = Span::call_site();

// One token a line: kind, text, spacing for puncts, and the span index after `@`; a group is
// its open delimiter with its span, its content, and its close.
void dump(const TokenStream& stream, std::vector<std::string>& out) {
  for (const TokenTree& tree : stream) {
    std::string span = " @" + std::to_string(tree.span().index());
    if (const auto* g = tree.group()) {
      // Braces are the one delimiter expected here. A group with another delimiter dumps as `?`,
      // which matches no expected list and so fails the comparison.
      std::string open = g->delimiter() == Delimiter::Brace ? "{" : "?";
      out.push_back(open + span);
      dump(g->stream(), out);
      // The close carries no span, so expected lists end a group with a bare `}`. Without this
      // entry, a token inside the group and one after it would look the same.
      out.push_back("}");
    } else if (const auto* p = tree.punct()) {
      out.push_back(std::string(1, p->as_char()) + (p->is_joint() ? " joint" : " alone") + span);
    } else if (const auto* i = tree.ident()) {
      out.push_back(std::string(i->text()) + span);
    } else {
      out.push_back(std::string(tree.literal()->text()) + span);
    }
  }
}

// The tokens of one `::core::compile_error!{LITERAL}` at `span`.
std::vector<std::string> invocation(std::string literal, Span span) {
  std::string at = " @" + std::to_string(span.index());
  // Each `::` is two puncts: a joint `:` glued to the next, then an alone `:`. All tokens, the
  // brace group and the literal included, must carry the one span.
  return {": joint" + at,       ": alone" + at, "core" + at, ": joint" + at, ": alone" + at,
          "compile_error" + at, "! alone" + at, "{" + at,    literal + at,   "}"};
}

void expect_tokens(const TokenStream& stream, const std::vector<std::string>& expected) {
  std::vector<std::string> actual;
  dump(stream, actual);
  for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
    EXPECT_EQ(i < actual.size() ? actual[i] : "<none>",
              i < expected.size() ? expected[i] : "<none>")
        << "token " << i;
  }
}

template <class... Parts>
std::vector<std::string> concat(Parts... parts) {
  // The comma fold appends the parts from left to right, so the argument order is the expected
  // token order.
  std::vector<std::string> out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

TEST(Level, WordsAndDisplay) {
  EXPECT_EQ(Level(Level::Warning).as_str(), "warning");
  EXPECT_EQ(debug_name(Level::Help), "Help");
  std::ostringstream os;
  // The width must apply to the whole word: `note` in 7 columns, left-aligned, gets three blanks
  // after it, and `help` in 6, right-aligned, gets two before it.
  os << '[' << std::setw(7) << std::left << Level(Level::Note) << '|' << std::setw(6) << std::right
     << Level(Level::Help) << ']';
  EXPECT_EQ(os.str(), "[note   |  help]");
}

TEST(Level, FromStrByContainmentInOrder) {
  struct Case {
    std::string text;
    std::optional<Level> level;
  };
  // Words are tried as error, warning, note, help, and the first one contained wins, wherever it
  // stands in the text. So `warnings and errors` is Error and `a help note` is Note. The match is
  // case-sensitive, which leaves `Error` without a level.
  std::vector<Case> cases = {
      {.text = "warning", .level = Level::Warning},
      {.text = "xerrorx", .level = Level::Error},
      {.text = "errors and warnings", .level = Level::Error},
      {.text = "warnings and errors", .level = Level::Error},
      {.text = "a help note", .level = Level::Note},
      {.text = "help", .level = Level::Help},
      {.text = "\x1b[1;32mnote\x1b[0m", .level = Level::Note},
      {.text = "Error", .level = std::nullopt},
      {.text = "", .level = std::nullopt},
      {.text = "err or", .level = std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Level::from_str(cases[i].text), cases[i].level) << "case " << i;
}

TEST(Diagnostic, Builders) {
  Diagnostic plain(Level::Note, "m");
  EXPECT_TRUE(plain.spans().empty());
  EXPECT_TRUE(plain.children().empty());

  Diagnostic warning = Diagnostic::spanned(S, Level::Warning, std::string("w"));
  EXPECT_EQ(warning.spans(), std::vector<Span>{S});

  Diagnostic e = error(S, "e");
  EXPECT_EQ(e.level(), Level::Error);
  EXPECT_EQ(e.message(), "e");
  EXPECT_EQ(e.spans(), std::vector<Span>{S});
  EXPECT_TRUE(e.children().empty());

  // Both calls add to the diagnostic they started from: `b` becomes a sibling of `a`, not its
  // child. The chain consumes `e`, so only `built` is read from here on.
  Diagnostic built = std::move(e).span_note(T, "a").child(Level::Help, "b");
  EXPECT_EQ(built.level(), Level::Error);
  EXPECT_EQ(built.message(), "e");
  EXPECT_EQ(built.spans(), std::vector<Span>{S});
  ASSERT_EQ(built.children().size(), 2u);
  EXPECT_EQ(built.children()[0].level(), Level::Note);
  EXPECT_EQ(built.children()[0].message(), "a");
  EXPECT_EQ(built.children()[0].spans(), std::vector<Span>{T});
  EXPECT_EQ(built.children()[1].level(), Level::Help);
  EXPECT_TRUE(built.children()[1].spans().empty());

  // A child's level is independent of its parent's: an Error child leaves the parent a Note.
  Diagnostic note = Diagnostic(Level::Note, "n").span_error(S, "x");
  EXPECT_EQ(note.level(), Level::Note);
  EXPECT_EQ(note.children().at(0).level(), Level::Error);
}

TEST(Diagnostic, DebugForm) {
  EXPECT_EQ(debug(Diagnostic(Level::Error, "m")),
            R"(Diagnostic { level: Error, message: "m", spans: [], children: [] })");
  Diagnostic d = error(S, "say \"hi\"\n\x1b'").span_note(T, "n").child(Level::Help, "h");
  EXPECT_EQ(debug(d),
            R"(Diagnostic { level: Error, message: "say \"hi\"\n\u{1b}'", spans: [#7], children: [)"
            R"(Diagnostic { level: Note, message: "n", spans: [#11], children: [] }, )"
            R"(Diagnostic { level: Help, message: "h", spans: [], children: [] }] })");
  // In the multi-line form an empty list stays `[]` on its own line, and each field ends with a
  // comma.
  EXPECT_EQ(debug(Diagnostic(Level::Warning, "w"), true), R"(Diagnostic {
    level: Warning,
    message: "w",
    spans: [],
    children: [],
})");
  Diagnostic nested = error(S, "e").span_note(T, "n");
  EXPECT_EQ(debug(nested, true), R"(Diagnostic {
    level: Error,
    message: "e",
    spans: [
        #7,
    ],
    children: [
        Diagnostic {
            level: Note,
            message: "n",
            spans: [
                #11,
            ],
            children: [],
        },
    ],
})");
}

const std::string NOTE_N = "error occurred while deriving `FromMeta`";
// `Line::new(Note, N)` as the string literal writes it: plain, as the compiler shows it.
const std::string NOTE_LITERAL = R"("[note] error occurred while deriving `FromMeta`")";

TEST(Emission, FailedDeriveInItemPosition) {
  // In item position the invocations simply follow one another, with no block and no semicolons.
  // The parent's text goes out bare, while the spanned note gets its `[note]` label.
  TokenStream out = error(S, "bad field").span_note(CALL, NOTE_N).emit_as_item_tokens();
  expect_tokens(out, concat(invocation(R"("bad field")", S), invocation(NOTE_LITERAL, CALL)));
}

TEST(Emission, FailedDeriveInExpressionPosition) {
  // Placed at T so that a leak would show up as an extra `ignored @11`.
  TokenStream ignored{syntax::Ident("ignored", T)};
  // In expression position the invocations sit in one brace group at the call site, each followed
  // by a `;` that carries that invocation's own span: 7 after the error, 0 after the note.
  TokenStream out = error(S, "bad field").span_note(CALL, NOTE_N).emit_as_tokens(false, ignored);
  expect_tokens(out, concat(std::vector<std::string>{"{ @0"}, invocation(R"("bad field")", S),
                            std::vector<std::string>{"; alone @7"}, invocation(NOTE_LITERAL, CALL),
                            std::vector<std::string>{"; alone @0", "}"}));
  // The default stream never appears, in either position.
  std::vector<std::string> item;
  dump(error(S, "x").emit_as_tokens(true, ignored), item);
  EXPECT_EQ(item, invocation(R"("x")", S));
}

TEST(Emission, ChildWithoutSpanJoinsTheMessage) {
  syntax::Error e = error(S, "bad field").child(Level::Note, NOTE_N).into_syntax_error();
  // The note has no span to open a message with, so it becomes a second line of the parent's text
  // and a single message remains.
  ASSERT_EQ(e.raw_messages().size(), 1u);
  EXPECT_EQ(e.span(), S);
  EXPECT_EQ(e.to_string(), "bad field\n" + Line::joined(Level::Note, NOTE_N).to_string());
}

// The messages (span, text) a diagnostic becomes.
std::vector<std::pair<std::uint32_t, std::string>> messages(Diagnostic d) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  syntax::Error e = std::move(d).into_syntax_error();
  for (const auto& m : e.raw_messages()) {
    // A message covers one span, so its start alone is enough to describe it below.
    EXPECT_EQ(m.start, m.end);
    out.emplace_back(m.start.index(), m.text);
  }
  return out;
}

TEST(Emission, MessagesAndSpans) {
  using Messages = std::vector<std::pair<std::uint32_t, std::string>>;
  auto joined = [](Level l, std::string_view m) { return Line::joined(l, m).to_string(); };
  auto fresh = [](Level l, std::string_view m) { return Line(l, m).to_string(); };

  // A spanned error keeps its bare text, even when empty. Without a span it falls to the call
  // site, index 0, and is written as a joined line; the other levels, when spanned, are written as
  // new lines.
  EXPECT_EQ(messages(error(S, "")), (Messages{{7, ""}}));
  EXPECT_EQ(messages(Diagnostic(Level::Error, "m")), (Messages{{0, joined(Level::Error, "m")}}));
  for (Level l : {Level::Warning, Level::Note, Level::Help})
    EXPECT_EQ(messages(Diagnostic::spanned(S, l, "m")), (Messages{{7, fresh(l, "m")}}));

  EXPECT_EQ(messages(error(S, "m").spanned_child(T, Level::Help, "h")),
            (Messages{{7, "m"}, {11, fresh(Level::Help, "h")}}));

  // A child without a span goes to the message opened last.
  Diagnostic tree = error(S, "p")
                        .child(Level::Help, "a")
                        .spanned_child(T, Level::Warning, "w")
                        .child(Level::Note, "b");
  // Traced: `a` joins `p` at 7, `w` opens a message at 11, and `b` then joins `w` although it is a
  // child of `p`.
  EXPECT_EQ(messages(std::move(tree)),
            (Messages{{7, "p\n" + joined(Level::Help, "a")},
                      {11, fresh(Level::Warning, "w") + "\n" + joined(Level::Note, "b")}}));
}

// A diagnostic with two spans, through a span source of its own.
struct TwoSpans {
  Span first, second;
};

}  // namespace

// A specialization has to stand in a namespace enclosing the primary template, so the unnamed
// namespace is closed around it. It must also come before the first use with TwoSpans, in the test
// below.
template <>
struct MultiSpan<TwoSpans> {
  static std::vector<Span> into_spans(TwoSpans s) { return {s.first, s.second}; }
};

namespace {

TEST(Emission, OnlyTheFirstSpanAndNoGrandchildren) {
  Diagnostic d = Diagnostic::spanned(TwoSpans{T, S}, Level::Error, "m");
  EXPECT_EQ(d.spans(), (std::vector<Span>{T, S}));
  // A child assembled with a child of its own.
  Diagnostic child = Diagnostic::spanned(S, Level::Note, "child").child(Level::Help, "grandchild");
  // Pushed in directly because `child` as used here takes a level and a text, and so cannot add a
  // child that has children.
  d.children_mut().push_back(std::move(child));
  using Messages = std::vector<std::pair<std::uint32_t, std::string>>;
  // Both spans are stored, but only the first, T at 11, reaches the output. The grandchild leaves
  // no message.
  EXPECT_EQ(messages(std::move(d)),
            (Messages{{11, "m"}, {7, Line(Level::Note, "child").to_string()}}));
}

// A diagnostic's tree as (level, span or -1, message), children indented by two blanks.
std::vector<std::string> shape(const Diagnostic& d, std::string indent = "") {
  // `-` keeps a diagnostic without spans apart from one at the call site, which prints as 0.
  std::string span = d.spans().empty() ? "-" : std::to_string(d.spans()[0].index());
  std::vector<std::string> out{indent + std::string(d.level().as_str()) + " @" + span + " " +
                               d.message()};
  for (const Diagnostic& c : d.children()) {
    auto sub = shape(c, indent + "  ");
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

TEST(Conversion, RoundTripKeepsLevelsStructureAndSpans) {
  Diagnostic d = error(S, "p")
                     .span_note(T, "n")
                     .child(Level::Help, "h")
                     .spanned_child(S, Level::Warning, "w")
                     .span_error(T, "e");
  // Levels survive because they are read back from the text. `h` returns without a span, since it
  // travelled as a joined line inside the message before it.
  Diagnostic back(std::move(d).into_syntax_error());
  EXPECT_EQ(shape(back), (std::vector<std::string>{
                             "error @7 p",
                             "  note @11 n",
                             "  help @- h",
                             "  warning @7 w",
                             "  error @11 e",
                         }));
}

TEST(Conversion, FromSyntaxErrors) {
  auto from = [](std::string text, Span span = S) {
    return shape(Diagnostic(syntax::Error(span, text)));
  };
  const std::string joined = Line::joined(Level::Note, "j").to_string();
  const std::string fresh = Line(Level::Help, "n").to_string();
  struct Case {
    std::vector<std::string> got, want;
  };
  // The first line becomes the parent and later plain lines become error children at the same
  // span. A blank line in the middle counts as an empty child, a final line break adds nothing,
  // `\r\n` is one break, and a lone `\r` stays in the text.
  std::vector<Case> cases = {
      {.got = from("plain"), .want = {"error @7 plain"}},
      {.got = from("one\ntwo"), .want = {"error @7 one", "  error @7 two"}},
      {.got = from("one\n\ntwo"), .want = {"error @7 one", "  error @7 ", "  error @7 two"}},
      {.got = from("a\r\nb\n"), .want = {"error @7 a", "  error @7 b"}},
      {.got = from("a\rb"), .want = {"error @7 a\rb"}},
      // A joined line with nothing before it is dropped: the fallback keeps the whole text.
      {.got = from(joined), .want = {"error @7 " + joined}},
      {.got = from(joined + "\nlater"), .want = {"error @7 later"}},
      {.got = from(""), .want = {"error @7 "}},
      {.got = from(fresh + "\n" + joined, T), .want = {"help @11 n", "  note @- j"}},
      // A diagnostic without spans does not come back; it is the fallback at the call site.
      {.got = shape(Diagnostic(Diagnostic(Level::Warning, "m").into_syntax_error())),
       .want = {"error @0 " + Line::joined(Level::Warning, "m").to_string()}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;

  // Every message of a combined error is read, each at its own span.
  syntax::Error two(S, "first");
  // The joined line follows `second` but hangs directly under `first`: the resulting tree is one
  // level deep.
  two.combine(syntax::Error(T, "second\n" + joined));
  EXPECT_EQ(shape(Diagnostic(std::move(two))),
            (std::vector<std::string>{"error @7 first", "  error @11 second", "  note @- j"}));
}

Result<int> parse_twice(syntax::ParseResult<int> parsed) {
  // On failure the macro returns from this function, turning the syntax::Error into the Diagnostic
  // that Result carries. Doubling the value shows that the success path ran on past it: 21 gives
  // 42.
  MORVANE_TRY_ASSIGN(int value, std::move(parsed));
  return 2 * value;
}

TEST(Conversion, ParserFailuresPassUpAsDiagnostics) {
  EXPECT_EQ(*parse_twice(21), 42);
  Result<int> failed = parse_twice(unexpected(syntax::Error(S, "expected `,`")));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(shape(failed.error()), std::vector<std::string>{"error @7 expected `,`"});
}

}  // namespace
}  // namespace morvane::diagnostics
