#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/line.hpp"
#include "paint/global.hpp"

namespace morvane::diagnostics {
namespace {

bool always() { return true; }

// Painting on, as a terminal would show the lines; the loaded switch is put back afterwards.
class PaintedLine : public ::testing::Test {
 protected:
  void SetUp() override { paint::ENABLED.store(paint::Condition(&always)); }
  void TearDown() override {
    paint::ENABLED.store(paint::Condition(&paint::Condition::os_support));
  }
};

constexpr std::string_view NEW_NOTE =
    "\x1b[1;34m[\x1b[0m\x1b[1;32mnote\x1b[0m\x1b[1;34m] \x1b[0m\x1b[1;39mt\x1b[0m";

TEST_F(PaintedLine, WrittenForms) {
  struct Case {
    Line line;
    std::string written;
  };
  std::vector<Case> cases = {
      {.line = Line(Level::Note, "t"), .written = std::string(NEW_NOTE)},
      {.line = Line::joined(Level::Error, "t"),
       .written = "\x1b[1;34m= \x1b[0m\x1b[1;31merror\x1b[0m\x1b[39m: \x1b[0m\x1b[1;39mt\x1b[0m"},
      {.line = Line(Level::Warning, "w"),
       .written =
           "\x1b[1;34m[\x1b[0m\x1b[1;33mwarning\x1b[0m\x1b[1;34m] \x1b[0m\x1b[1;39mw\x1b[0m"},
      {.line = Line::joined(Level::Help, ""),
       .written = "\x1b[1;34m= \x1b[0m\x1b[1;36mhelp\x1b[0m\x1b[39m: \x1b[0m\x1b[1;39m\x1b[0m"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].line.to_string(), cases[i].written) << "case " << i;
    std::ostringstream os;
    os << cases[i].line;
    EXPECT_EQ(os.str(), cases[i].written) << "case " << i;
  }
  EXPECT_EQ(Kind(Kind::New).raw_split(),
            (std::pair<std::string_view, std::string_view>("[", "] ")));
  EXPECT_EQ(Kind(Kind::Joined).split(),
            (std::pair<std::string, std::string>("\x1b[1;34m= \x1b[0m", "\x1b[39m: \x1b[0m")));
}

TEST_F(PaintedLine, ParsesWhatItWrites) {
  for (Level level : {Level::Error, Level::Warning, Level::Note, Level::Help}) {
    for (Kind kind : {Kind::New, Kind::Joined}) {
      std::string written = Line(level, "t x", kind).to_string();
      auto parsed = Line::parse(written);
      ASSERT_TRUE(parsed) << written;
      EXPECT_EQ(parsed->level, level);
      EXPECT_EQ(parsed->kind, kind);
      EXPECT_EQ(parsed->is_new(), kind == Kind::New);
      // The message comes back with its own paint.
      EXPECT_EQ(parsed->message, "\x1b[1;39mt x\x1b[0m");
    }
  }
}

TEST_F(PaintedLine, ParseEdges) {
  const std::string new_warning = Line(Level::Warning, "w").to_string();
  const std::string joined_note = Line::joined(Level::Note, "n").to_string();
  struct Case {
    std::string text;
    std::optional<Level> level = std::nullopt;
    Kind kind = Kind::New;
    std::string message = "";
  };
  std::vector<Case> cases = {
      // Leading white space (Unicode too) is skipped; trailing white space is message.
      {.text = " \t\xc2\xa0\xe3\x80\x80" + new_warning + "  ",
       .level = Level::Warning,
       .message = "\x1b[1;39mw\x1b[0m  "},
      {.text = joined_note,
       .level = Level::Note,
       .kind = Kind::Joined,
       .message = "\x1b[1;39mn\x1b[0m"},
      // The first suffix ends the level; a later one belongs to the message.
      {.text = "\x1b[1;34m[\x1b[0mhelp\x1b[1;34m] \x1b[0mx\x1b[1;34m] \x1b[0my",
       .level = Level::Help,
       .message = "x\x1b[1;34m] \x1b[0my"},
      // The level is found by containment.
      {.text = "\x1b[1;34m[\x1b[0ma help note\x1b[1;34m] \x1b[0mz",
       .level = Level::Note,
       .message = "z"},
      // Not lines: plain forms while painting is on, no level word, no suffix, nothing.
      {.text = "[note] t"},
      {.text = "= note: t"},
      {.text = "\x1b[1;34m[\x1b[0mnothing\x1b[1;34m] \x1b[0mt"},
      {.text = "\x1b[1;34m[\x1b[0mnote t"},
      {.text = ""},
      {.text = "   "},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto parsed = Line::parse(cases[i].text);
    ASSERT_EQ(parsed.has_value(), cases[i].level.has_value()) << "case " << i;
    if (!parsed) continue;
    EXPECT_EQ(parsed->level, *cases[i].level) << "case " << i;
    EXPECT_EQ(parsed->kind, cases[i].kind) << "case " << i;
    EXPECT_EQ(parsed->message, cases[i].message) << "case " << i;
  }
  // A line of one kind is not a line of the other.
  EXPECT_FALSE(Line::parse_kind(Kind::New, joined_note));
  EXPECT_FALSE(Line::parse_kind(Kind::Joined, new_warning));
}

// As loaded, painting is off: the lines are the plain forms, and they are read back in that
// state.
TEST(Line, PlainAsLoaded) {
  EXPECT_EQ(Line(Level::Note, "some text").to_string(), "[note] some text");
  EXPECT_EQ(Line::joined(Level::Note, "some text").to_string(), "= note: some text");
  std::ostringstream os;
  os << Line(Level::Warning, "w");
  EXPECT_EQ(os.str(), "[warning] w");
  EXPECT_FALSE(Line::parse(std::string(NEW_NOTE)));
  auto parsed = Line::parse("  = help: x ");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->level, Level::Help);
  EXPECT_EQ(parsed->kind, Kind::Joined);
  EXPECT_EQ(parsed->message, "x ");
}

}  // namespace
}  // namespace morvane::diagnostics
