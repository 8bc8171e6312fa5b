#include <gtest/gtest.h>

#include "syntax/literal.hpp"

namespace morvane::syntax {
namespace {

TEST(StringLiteralValue, DecodesEveryForm) {
  struct Case {
    std::string_view text;
    std::optional<std::string> value;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("a\n\t\r\\\"\'\0")", std::string("a\n\t\r\\\"'\0", 8)},
      {R"("\x41\u{1b}\u{e9}\u{1F600}")", "A\x1b\xc3\xa9\xf0\x9f\x98\x80"},
      {"\"one \\\n    two\"", "one two"},
      {R"("suffixed"xyz)", "suffixed"},
      {R"(r"raw \n")", R"(raw \n)"},
      {R"(r##"a "# b"##)", R"(a "# b)"},
      // Not string literals, or not well formed.
      {R"('c')", std::nullopt},
      {R"(b"bytes")", std::nullopt},
      {"7", std::nullopt},
      {R"("\q")", std::nullopt},
      {R"("\u{110000}")", std::nullopt},
      {R"("\u{d800}")", std::nullopt},
      {R"("unterminated)", std::nullopt},
      // Escapes the compiler refuses in a string, which the host may still hand over: the
      // value would not be UTF-8, or not the text written.
      {R"("\x80")", std::nullopt},
      {R"("\u{1000000000041}")", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(string_literal_value(c.text), c.value) << c.text;
}

TEST(CharLiteralValue, OneScalarValue) {
  struct Case {
    std::string_view text;
    std::optional<char32_t> value;
  } cases[] = {
      {"'a'", U'a'},
      {R"('"')", U'"'},
      {R"('\'')", U'\''},
      {R"('\n')", U'\n'},
      {R"('\x7f')", U'\x7f'},
      {R"('\u{e9}')", U'\u00e9'},
      {"'\u00e9'", U'\u00e9'},
      {"'\U0001F600'", U'\U0001F600'},
      // Not one character, or not a character literal.
      {"''", std::nullopt},
      {"'ab'", std::nullopt},
      {R"('\x80')", std::nullopt},
      {"'a'x", std::nullopt},
      {"b'a'", std::nullopt},
      {R"("a")", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(char_literal_value(c.text), c.value) << c.text;
}

// The parts of a number as text: sign, base, digits, magnitude (`big` past 128 bits), suffix.
std::string shown(const std::optional<IntegerLiteral>& v) {
  if (!v) return "none";
  std::string magnitude = "big";
  if (v->magnitude) magnitude = std::to_string(v->magnitude->low);
  return (v->negative ? "-" : "+") + std::to_string(v->base) + " " + std::string(v->digits) + " " +
         magnitude + " " + std::string(v->suffix);
}
std::string shown(const std::optional<FloatLiteral>& v) {
  if (!v) return "none";
  return (v->negative ? "-" : "+") + v->digits + " " + std::string(v->suffix);
}

// Numbers split as the compiler's lexer splits them; what is no integer (or no float) gives
// no value, and an integer past 128 bits reads without a magnitude.
TEST(NumberLiteralValue, SignBaseDigitsAndSuffix) {
  const std::pair<std::string_view, std::string_view> ints[] = {
      {"0x_ffu8", "+16 _ff 255 u8"},
      {"-7", "-10 7 7 "},
      {"0b101", "+2 101 5 "},
      {"1_000i64", "+10 1_000 1000 i64"},
      {"340282366920938463463374607431768211456",
       "+10 340282366920938463463374607431768211456 big "},
      {"1.5", "none"},
      {"1f32", "none"},
      {"1u7", "none"},
      {"0b2", "none"},
      {"0x", "none"},
      {"'a'", "none"},
      {"x", "none"},
  };
  for (auto [text, want] : ints) EXPECT_EQ(shown(integer_literal_value(text)), want) << text;
  const std::pair<std::string_view, std::string_view> floats[] = {
      {"1_000.5e3", "+1000.5e3 "}, {"1.", "+1 "},      {"1f32", "+1 f32"},
      {"-2.5_f64", "-2.5 f64"},    {"1E+3", "+1E+3 "}, {"1", "none"},
      {"0x1f32", "none"},          {"1e", "none"},     {"1.0u8", "none"},
  };
  for (auto [text, want] : floats) EXPECT_EQ(shown(float_literal_value(text)), want) << text;
}

}  // namespace
}  // namespace morvane::syntax
