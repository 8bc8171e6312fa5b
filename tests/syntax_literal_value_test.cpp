/*
 * Checks that decoding the source text of a string literal gives its value, with escapes resolved
 * and quotes, raw-string marks and suffix removed, and no value for other literals or malformed
 * text.
 */
#include <gtest/gtest.h>

#include "syntax/literal_value.hpp"

namespace morvane::syntax {
namespace {

TEST(StringLiteralValue, DecodesEveryForm) {
  struct Case {
    std::string_view text;
    // The explicit length 8 keeps the final NUL, which a plain C-string conversion would cut off.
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
  };
  for (const Case& c : cases) EXPECT_EQ(string_literal_value(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace morvane::syntax
