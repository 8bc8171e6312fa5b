/*
 * Checks how terminal styles turn into escape sequences by comparing rendered text with exact
 * strings. Two helpers render a style's opening and closing sequence through a Writer into a
 * string, and tables of cases supply the expected text. Colours are tested alone first, then sets
 * of attributes and quirks, then styles built from both. Building calls and the `|` operator yield
 * new values, so cases chain them freely from shared constants. The last test swaps the string for
 * a stream that has already failed, to see write failures come back as false.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "paint/style.hpp"

namespace morvane::paint {
namespace {

// The expectation sits inside the helper, so a failed write is reported even when the text
// gathered so far happens to match what the caller compares it with.
std::string prefix(const Style& style) {
  std::string out;
  Writer w(out);
  EXPECT_TRUE(style.fmt_prefix(w));
  return out;
}
std::string suffix(const Style& style) {
  std::string out;
  Writer w(out);
  EXPECT_TRUE(style.fmt_suffix(w));
  return out;
}

TEST(Color, CodesOfEveryVariant) {
  struct Case {
    Color color;
    std::string fg, bg;
  };
  std::vector<Case> cases = {
      {.color = Color::Primary, .fg = "39", .bg = "49"},
      {.color = Color::indexed(208), .fg = "38;5;208", .bg = "48;5;208"},
      {.color = Color::indexed(0), .fg = "38;5;0", .bg = "48;5;0"},
      {.color = Color::rgb(10, 20, 30), .fg = "38;2;10;20;30", .bg = "48;2;10;20;30"},
      {.color = Color::rgb(255, 0, 7), .fg = "38;2;255;0;7", .bg = "48;2;255;0;7"},
      {.color = Color::Black, .fg = "30", .bg = "40"},
      {.color = Color::White, .fg = "37", .bg = "47"},
      {.color = Color::BrightBlack, .fg = "90", .bg = "100"},
      {.color = Color::BrightWhite, .fg = "97", .bg = "107"},
  };
  // The flag given to fmt picks the code family, so each colour is written twice into separate
  // strings: Black gives 30 with false and 40 with true.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string fg, bg;
    Writer wf(fg), wb(bg);
    ASSERT_TRUE(cases[i].color.fmt(wf, false));
    ASSERT_TRUE(cases[i].color.fmt(wb, true));
    EXPECT_EQ(fg, cases[i].fg) << "case " << i;
    EXPECT_EQ(bg, cases[i].bg) << "case " << i;
  }
  // The sixteen named colours run 30-37 and 90-97 in table order.
  for (int order = 3; order <= 18; ++order) {
    // The cast ties this loop to the numeric order of the tags. Tags 3 to 10 give 27 + order, so
    // 30 to 37; tags 11 to 18 give 79 + order, so 90 to 97. Reordering the enum breaks it.
    Color c(static_cast<Color::Tag>(order));
    EXPECT_EQ(c.fg_base(), order <= 10 ? 27 + order : 79 + order) << "order " << order;
  }
}

TEST(Color, ToBrightAndEquality) {
  EXPECT_EQ(Color::Black.to_bright(), Color::BrightBlack);
  EXPECT_EQ(Color::Blue.to_bright(), Color::BrightBlue);
  EXPECT_EQ(Color::White.to_bright(), Color::BrightWhite);
  // Colours with no brighter counterpart come back unchanged, and so does one that is already
  // bright.
  for (Color same : {Color::Primary, Color::indexed(3), Color::rgb(1, 2, 3), Color::BrightRed})
    EXPECT_EQ(same.to_bright(), same);
  EXPECT_NE(Color::indexed(1), Color::indexed(2));
  EXPECT_NE(Color::rgb(1, 2, 3), Color::rgb(1, 2, 4));
  // Equality looks at the kind of colour as well as its number, so index zero is not mistaken for
  // Primary.
  EXPECT_NE(Color::indexed(0), Color::Primary);
}

TEST(Set, InsertContainsIterate) {
  Set<Attribute> empty;
  EXPECT_EQ(empty.begin(), empty.end());

  Set<Attribute> all;
  for (std::uint8_t order = 0; order <= 8; ++order) all = all.insert(static_cast<Attribute>(order));
  std::vector<Attribute> seen(all.begin(), all.end());
  ASSERT_EQ(seen.size(), 9u);
  for (std::uint8_t order = 0; order <= 8; ++order)
    EXPECT_EQ(seen[order], static_cast<Attribute>(order));

  // Inserted highest first on purpose. Each member owns the bit 1 << order, so Bold at bit 0 and
  // Underline at bit 3 make the mask 1 + 8 = 9, and iteration still yields Bold first.
  Set<Attribute> two = Set<Attribute>().insert(Attribute::Underline).insert(Attribute::Bold);
  EXPECT_TRUE(two.contains(Attribute::Bold));
  EXPECT_FALSE(two.contains(Attribute::Italic));
  EXPECT_EQ(two.mask(), 9);
  EXPECT_EQ(two.insert(Attribute::Bold), two);
  EXPECT_EQ(Attribute::Bold | Attribute::Underline, two);
  EXPECT_EQ((std::vector<Attribute>(two.begin(), two.end())),
            (std::vector<Attribute>{Attribute::Bold, Attribute::Underline}));

  EXPECT_EQ(SetMember<Quirk>::bit_mask(Quirk::BrightBackground), 64);
  EXPECT_EQ(SetMember<Attribute>::from_bit_mask(16), Attribute::SlowBlink);
  // A mask converts back only when it is exactly one known member's bit: 3 has two bits set, and
  // bit 9 lies above the greatest attribute order, 8.
  EXPECT_EQ(SetMember<Attribute>::from_bit_mask(3), std::nullopt);
  EXPECT_EQ(SetMember<Attribute>::from_bit_mask(1 << 9), std::nullopt);
  // Bits beyond the member type's greatest order are never yielded.
  Set<Quirk> odd = Set<Quirk>::from_mask(0xffff);
  // Sixteen bits are set, yet only those for orders 0 to 6 come out, BrightBackground at bit 6
  // being the last.
  EXPECT_EQ(std::distance(odd.begin(), odd.end()), 7);
}

// Serves as a condition function. Conditions built from its address compare equal, which the
// equality test below relies on.
bool no() { return false; }

TEST(Style, PrefixAndSuffix) {
  const Style blue = DEFAULT.fg(Color::Blue);
  struct Case {
    Style style;
    std::string prefix, suffix;
  };
  // Codes are joined in a fixed order: attributes, background, foreground. Red on white with two
  // attributes gives 1;4, then 47, then 31. The bright quirks change the code itself, 34 becoming
  // 94 and 41 becoming 101, while Primary stays 39. NoReset drops the suffix, but ForceReset or
  // ResetAfter beside it brings the suffix back.
  std::vector<Case> cases = {
      {.style = blue.bold(), .prefix = "\x1b[1;34m", .suffix = "\x1b[0m"},
      {.style = Color::Blue.bold(), .prefix = "\x1b[1;34m", .suffix = "\x1b[0m"},
      {.style = DEFAULT.fg(Color::Primary), .prefix = "\x1b[39m", .suffix = "\x1b[0m"},
      {.style = DEFAULT.fg(Color::Red).bg(Color::White) | Attribute::Bold | Attribute::Underline,
       .prefix = "\x1b[1;4;47;31m",
       .suffix = "\x1b[0m"},
      {.style = DEFAULT.fg(Color::indexed(208)), .prefix = "\x1b[38;5;208m", .suffix = "\x1b[0m"},
      {.style = DEFAULT.bg(Color::rgb(10, 20, 30)),
       .prefix = "\x1b[48;2;10;20;30m",
       .suffix = "\x1b[0m"},
      {.style = blue | Quirk::BrightForeground, .prefix = "\x1b[94m", .suffix = "\x1b[0m"},
      {.style = DEFAULT.bg(Color::Red) | Quirk::BrightBackground,
       .prefix = "\x1b[101m",
       .suffix = "\x1b[0m"},
      {.style = DEFAULT.fg(Color::Primary) | Quirk::BrightForeground,
       .prefix = "\x1b[39m",
       .suffix = "\x1b[0m"},
      // Attributes come out in ascending order whatever the order of insertion.
      {.style = DEFAULT | Attribute::Underline | Attribute::Bold,
       .prefix = "\x1b[1;4m",
       .suffix = "\x1b[0m"},
      {.style = DEFAULT | Attribute::Bold | Attribute::Italic,
       .prefix = "\x1b[1;3m",
       .suffix = "\x1b[0m"},
      // Only quirks or a condition: no prefix; a suffix only for the reset quirks.
      {.style = DEFAULT, .prefix = "", .suffix = ""},
      {.style = DEFAULT | Quirk::Reapply, .prefix = "", .suffix = ""},
      {.style = DEFAULT.when(Condition(&no)), .prefix = "", .suffix = ""},
      {.style = DEFAULT | Quirk::ResetAfter, .prefix = "", .suffix = "\x1b[0m"},
      {.style = DEFAULT | Quirk::ForceReset, .prefix = "", .suffix = "\x1b[0m"},
      {.style = blue | Quirk::NoReset, .prefix = "\x1b[34m", .suffix = ""},
      {.style = blue | Quirk::NoReset | Quirk::ForceReset,
       .prefix = "\x1b[34m",
       .suffix = "\x1b[0m"},
      {.style = blue | Quirk::NoReset | Quirk::ResetAfter,
       .prefix = "\x1b[34m",
       .suffix = "\x1b[0m"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(prefix(cases[i].style), cases[i].prefix) << "case " << i;
    EXPECT_EQ(suffix(cases[i].style), cases[i].suffix) << "case " << i;
  }
}

TEST(Style, EqualityIgnoresQuirksAndCondition) {
  const Style red = DEFAULT.fg(Color::Red);
  EXPECT_EQ(red | Quirk::NoReset, red.when(Condition(&no)));
  EXPECT_EQ(DEFAULT | Quirk::HideWhenDisabled, DEFAULT);
  EXPECT_NE(red, DEFAULT.bg(Color::Red));
  EXPECT_NE(red, red.bold());
  EXPECT_EQ(red.foreground(), Color::Red);
  // An unset colour is nullopt, which is not the same as Primary: the first prints nothing, the
  // second prints 39.
  EXPECT_EQ(red.background(), std::nullopt);
  EXPECT_EQ(DEFAULT.when(Condition(&no)).condition(), Condition(&no));
  EXPECT_EQ(DEFAULT.condition(), std::nullopt);
  // Building returns a copy; the original is untouched.
  Style base = DEFAULT;
  (void)base.fg(Color::Green);
  EXPECT_EQ(base, DEFAULT);
}

TEST(Style, StopsAtTheFirstFailedWrite) {
  std::ostringstream os;
  // The stream is broken before anything is written, so the very first write of a non-empty prefix
  // or suffix must already return false.
  os.setstate(std::ios::badbit);
  Writer w(os);
  EXPECT_FALSE(Color::Red.bold().fmt_prefix(w));
  EXPECT_FALSE(Color::Red.bold().fmt_suffix(w));
  EXPECT_TRUE(DEFAULT.fmt_prefix(w));  // nothing to write, nothing to fail
}

}  // namespace
}  // namespace morvane::paint
