/*
 * Checks when a painted value writes escape sequences and what the style quirks do to its text.
 * Each display asks the global switch `ENABLED` first and the style's own condition only if that
 * says yes; the outcome decides between painted, plain, hidden or stripped text. The switch is
 * shared by the whole process, so the fixture sets it before a test and restores it afterwards,
 * and counting conditions record how often each level is asked.
 */
#include "paint/paint.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <iomanip>
#include <sstream>
#include <string>

#include "paint/global.hpp"

namespace morvane::paint {
namespace {

// Conditions are passed as functions without arguments, so their call counts have to live outside
// them.
std::atomic<int> global_reads{0};
std::atomic<int> style_reads{0};
// The comma operator bumps the counter first and then yields the answer.
bool counted_yes() { return ++global_reads, true; }
bool counted_no() { return ++global_reads, false; }
bool style_yes() { return ++style_reads, true; }
bool style_no() { return ++style_reads, false; }

bool always() { return true; }

// Turns the global switch on for one test (`set` replaces it) and puts the loaded condition
// back afterwards.
class PaintSwitch : public ::testing::Test {
 protected:
  void SetUp() override { ENABLED.store(Condition(&always)); }
  // Runs even after a failed assertion. Without it, later tests that expect painting to be off
  // would depend on the order in which tests run.
  void TearDown() override { ENABLED.store(Condition(&Condition::os_support)); }
  void set(Condition::Fn fn) {
    // The counters restart with each new condition, so a test counts just the displays made since
    // its last call of `set`.
    global_reads = 0;
    style_reads = 0;
    ENABLED.store(Condition(fn));
  }
};

// Goes through `operator<<`, so the stream path is tested beside `to_string`.
template <class T>
std::string streamed(const Painted<T>& p) {
  std::ostringstream os;
  os << p;
  return os.str();
}

// The engine's text is shown by the compiler, which does not understand escape sequences.
TEST(Paint, PaintingIsOffAsLoaded) {
  // Uses no fixture, so it sees the switch as loaded.
  EXPECT_FALSE(Condition::os_support());
  EXPECT_FALSE(is_enabled());
  std::string x = "x";
  EXPECT_EQ(blue(x).bold().to_string(), "x");
  EXPECT_EQ(streamed(paint(x, Color::Red.bold() | Quirk::Reapply)), "x");
}

TEST_F(PaintSwitch, PaintingOnWritesEscapes) {
  EXPECT_TRUE(is_enabled());
  std::string x = "x";
  EXPECT_EQ(blue(x).bold().to_string(), "\x1b[1;34mx\x1b[0m");
  EXPECT_EQ(streamed(primary(x)), "\x1b[39mx\x1b[0m");
  // An empty style writes neither an opening sequence nor a reset, even with painting on.
  EXPECT_EQ(paint(x, DEFAULT).to_string(), "x");
  // Bold twice is bold once.
  EXPECT_EQ(blue(x).bold().bold().style(), blue(x).bold().style());
  // Non-text values are displayed through their own operator<<.
  int n = 42;
  EXPECT_EQ(paint(n, Color::Red.bold()).to_string(), "\x1b[1;31m42\x1b[0m");
  std::string appended = "<";
  append_to(appended, blue("y"));
  EXPECT_EQ(appended, "<\x1b[34my\x1b[0m");
}

// Padding goes inside the escapes and counts visible text alone: `ab` is filled to 5 with three
// blanks before the reset. Counting the escape bytes would leave no padding at all.
TEST_F(PaintSwitch, StreamWidthAppliesToTheValueOnly) {
  std::ostringstream os;
  os << std::setw(5) << std::left << blue("ab") << '|' << std::setw(4) << std::right
     << paint(7, DEFAULT) << '|';
  EXPECT_EQ(os.str(), "\x1b[34mab   \x1b[0m|   7|");
}

TEST_F(PaintSwitch, EveryDisplayReadsTheSwitchAfresh) {
  set(&counted_yes);
  auto p = blue("x");
  EXPECT_EQ(p.to_string(), "\x1b[34mx\x1b[0m");
  EXPECT_EQ(p.to_string(), "\x1b[34mx\x1b[0m");
  // One read for each of the two displays. The same `p` then prints plain once the switch says no,
  // so the answer must not be stored in the painted value.
  EXPECT_EQ(global_reads, 2);
  set(&counted_no);
  EXPECT_EQ(p.to_string(), "x");
}

TEST_F(PaintSwitch, StyleConditionIsAskedOnlyWhenGloballyOn) {
  set(&counted_yes);
  auto off = Painted("x", Color::Red.bold().when(Condition(&style_no)));
  EXPECT_FALSE(off.enabled());
  EXPECT_EQ(off.to_string(), "x");
  auto on = Painted("x", Color::Red.bold().when(Condition(&style_yes)));
  EXPECT_EQ(on.to_string(), "\x1b[1;31mx\x1b[0m");
  set(&counted_no);
  style_reads = 0;
  EXPECT_FALSE(on.enabled());
  // A global no settles the matter, so the style's condition, which would say yes, is not called.
  EXPECT_EQ(style_reads, 0);
}

TEST_F(PaintSwitch, DecisionTable) {
  // The inner reset ends the outer colour as well, so `c` would lose its paint unless the outer
  // style is opened again after it.
  const std::string escaped = "\x1b[31mab\x1b[0mc";
  const std::string plain = "abc";
  const Style red = Color::Red.bold();
  struct Case {
    bool on;
    Style style;
    const std::string* value;
    std::string written;
  };
  // With painting off, hiding wins over `Reapply`, which otherwise strips inner escapes: `escaped`
  // becomes `abc`. Without either quirk the text passes through with its escapes intact. With
  // painting on, hiding has no effect.
  std::vector<Case> cases = {
      {.on = true, .style = red, .value = &plain, .written = "\x1b[1;31mabc\x1b[0m"},
      {.on = true,
       .style = red | Quirk::HideWhenDisabled,
       .value = &plain,
       .written = "\x1b[1;31mabc\x1b[0m"},
      {.on = false, .style = red | Quirk::HideWhenDisabled, .value = &plain, .written = ""},
      {.on = false,
       .style = red | Quirk::HideWhenDisabled | Quirk::Reapply,
       .value = &escaped,
       .written = ""},
      {.on = false, .style = red | Quirk::Reapply, .value = &escaped, .written = "abc"},
      {.on = false, .style = red | Quirk::Reapply, .value = &plain, .written = "abc"},
      {.on = false, .style = red, .value = &escaped, .written = escaped},
      // Re-opened after each inner reset.
      {.on = true,
       .style = red | Quirk::Reapply,
       .value = &escaped,
       .written = "\x1b[1;31m\x1b[31mab\x1b[0m\x1b[1;31mc\x1b[0m"},
      {.on = true,
       .style = red | Quirk::Reapply,
       .value = &plain,
       .written = "\x1b[1;31mabc\x1b[0m"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    set(cases[i].on ? &counted_yes : &counted_no);
    EXPECT_EQ(Painted(*cases[i].value, cases[i].style).to_string(), cases[i].written)
        << "case " << i;
  }
}

TEST_F(PaintSwitch, ReapplyWrapsAroundInnerResets) {
  std::string inner =
      "a\x1b[0m"
      "b";
  // Traced: open, `a`, the inner reset, open again, `b`, and the closing reset.
  EXPECT_EQ(Painted(inner, Color::Red.bold() | Quirk::Reapply).to_string(),
            "\x1b[1;31ma\x1b[0m\x1b[1;31mb\x1b[0m");
  // A value that is not text is rendered to look for escapes.
  int n = 5;
  EXPECT_EQ(Painted(n, Color::Red.bold() | Quirk::Reapply).to_string(), "\x1b[1;31m5\x1b[0m");
}

TEST_F(PaintSwitch, EscapeRemoval) {
  set(&counted_no);
  struct Case {
    std::string value, written;
  };
  // A sequence runs from the escape byte to the next `m`. In `m\x1b[mm` the first and last `m` are
  // text and stay; with no closing `m` the rest of the text is dropped. Multi-byte characters pass
  // through whole.
  std::vector<Case> cases = {
      {.value = "\x1b[1;31mred\x1b[0m and \x1b[4mline\x1b[0m!", .written = "red and line!"},
      {.value = "keep\x1b[31 no end", .written = "keep"},
      {.value = "\x1b[0m", .written = ""},
      {.value = "m\x1b[mm", .written = "mm"},
      {.value = "\xc3\xa9\x1b[1m\xc3\xa9", .written = "\xc3\xa9\xc3\xa9"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Painted(cases[i].value, DEFAULT | Quirk::Reapply).to_string(), cases[i].written)
        << "case " << i;
}

// A value written whole (hidden, re-opened or stripped of escapes) is not padded, and the
// width it was given does not pad what comes after it.
TEST_F(PaintSwitch, TextWrittenWholeLeavesNoWidthBehind) {
  const std::string escaped = "a\x1b[0mb";
  const Style red = Color::Red.bold();
  struct Case {
    bool on;
    Style style;
    std::string written;
  };
  std::vector<Case> cases = {
      {.on = false, .style = DEFAULT | Quirk::HideWhenDisabled, .written = "y|"},
      {.on = true,
       .style = red | Quirk::Reapply,
       .written = "\x1b[1;31ma\x1b[0m\x1b[1;31mb\x1b[0my|"},
      {.on = false, .style = red | Quirk::Reapply, .written = "aby|"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    set(cases[i].on ? &counted_yes : &counted_no);
    std::ostringstream os;
    // The `y` is the probe: a width of 6 still set on the stream would put five blanks before it.
    os << std::setw(6) << Painted(escaped, cases[i].style) << 'y' << '|';
    EXPECT_EQ(os.str(), cases[i].written) << "case " << i;
  }
}

}  // namespace
}  // namespace morvane::paint
