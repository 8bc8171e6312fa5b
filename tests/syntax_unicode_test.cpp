// Unicode behind the lexer and the literal constructors: escaping as Rust's escape_debug does
// (expected texts are what `proc_macro::Literal` wrote for the same values under rustc 1.95),
// NFC of identifiers, and the identifier classes.
#include <gtest/gtest.h>

#include "common/fatal.hpp"
#include "syntax/token.hpp"
#include "syntax/unicode/unicode.hpp"
#include "tools/readable/literal.hpp"

namespace morvane::syntax {
namespace {

TEST(LiteralEscaping, StringIsEscapedLikeProcMacroLiteralString) {
  struct Case {
    std::string_view value;
    const char* literal;
  };
  const Case cases[] = {
      {"a\x1b[1m\"q\"\n\t\xC3\xA9'\\", R"("a\u{1b}[1m\"q\"\n\té'\\")"},
      {std::string_view("\0"
                        "1",
                        2),
       R"("\01")"},
      {"\r\x7f", R"("\r\u{7f}")"},
      // Grapheme extenders are escaped wherever they stand, not only at the start.
      {"\xCC\x81x", R"("\u{301}x")"},
      {"e\xCC\x81x", R"("e\u{301}x")"},
      {"a\xE2\x80\x8C"
       "b",
       R"("a\u{200c}b")"},
      // Format, separator, private-use and unassigned characters are escaped; letters and emoji are
      // not.
      {"a\xE2\x80\x8B"
       "b\xE2\x80\x8D\xC2\xA0\xEF\xBB\xBF\xE2\x80\xA8\xEE\x80\x80\xCD\xB8",
       R"("a\u{200b}b\u{200d}\u{a0}\u{feff}\u{2028}\u{e000}\u{378}")"},
      {"\xF0\x9F\x98\x80\xE6\x97\xA5 \x0b\x0c", "\"\xF0\x9F\x98\x80\xE6\x97\xA5 \\u{b}\\u{c}\""},
      {"\xF3\xA0\x81\x81\xEF\xB8\x8F", R"("\u{e0041}\u{fe0f}")"},
      // The classes follow the compiler's Unicode: a mark that extends graphemes only since
      // Unicode 16 is escaped, an ideograph assigned in Unicode 15 is not.
      {"x\xF0\x9D\x85\xAD\xF0\xB1\x91\xA2", "\"x\\u{1d16d}\xF0\xB1\x91\xA2\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Literal::string(c.value).text(), c.literal) << c.literal;
}

TEST(LiteralEscaping, CharacterIsEscapedLikeProcMacroLiteralCharacter) {
  struct Case {
    char32_t value;
    const char* literal;
  };
  const Case cases[] = {
      {'\'', R"('\'')"},
      {'"', R"('"')"},
      {0, R"('\0')"},
      {0x301, R"('\u{301}')"},
      {0x200B, R"('\u{200b}')"},
      {0xE9, "'\xC3\xA9'"},
      {0x7F, R"('\u{7f}')"},
      {'\n', R"('\n')"},
      {'\\', R"('\\')"},
      {0x1F600, "'\xF0\x9F\x98\x80'"},
      {0xA0, R"('\u{a0}')"},
  };
  for (const Case& c : cases) EXPECT_EQ(character_literal(c.value).text(), c.literal) << c.literal;
}

TEST(LiteralEscaping, InvalidInputIsAFatalStop) {
  EXPECT_THROW(Literal::string("\xff"), morvane::Fatal);
  EXPECT_THROW(character_literal(0xD800), morvane::Fatal);
  EXPECT_THROW(character_literal(0x110000), morvane::Fatal);
}

TEST(Unicode, NfcComposesReordersAndRespectsExclusions) {
  struct Case {
    const char* input;
    const char* nfc;
  };
  const Case cases[] = {
      {"e\xCC\x81", "\xC3\xA9"},                                 // e + acute
      {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "\xEA\xB0\x81"},  // Hangul L V T
      {"a\xCC\x81\xCC\xA3", "\xE1\xBA\xA1\xCC\x81"},  // marks reordered, dot below composes
      {"\xE0\xA5\x98", "\xE0\xA4\x95\xE0\xA4\xBC"},   // a composition exclusion stays apart
      {"\xE2\x84\xAB", "\xC3\x85"},                   // a singleton (Angstrom sign)
      {"\xCD\x84", "\xCC\x88\xCC\x81"},               // a non-starter decomposition
      {"\xCC\x81"
       "e",
       "\xCC\x81"
       "e"},                              // a leading mark composes with nothing
      {"A\xCC\x8A\xCC\x81", "\xC7\xBA"},  // composes twice
      {"plain_ascii", "plain_ascii"},
  };
  for (const Case& c : cases) EXPECT_EQ(unicode::nfc(c.input), c.nfc) << c.input;
}

TEST(Unicode, IdentifierClassesAndValidation) {
  EXPECT_TRUE(unicode::is_xid_start(U'\u00e9'));
  EXPECT_TRUE(unicode::is_xid_start(U'\u65e5'));
  EXPECT_FALSE(unicode::is_xid_start(U'_'));
  EXPECT_FALSE(unicode::is_xid_start(U'1'));
  EXPECT_TRUE(unicode::is_xid_continue(U'\u0301'));
  EXPECT_FALSE(unicode::is_xid_continue(U'\u20ac'));
  EXPECT_FALSE(unicode::is_xid_start(U'\U0001F600'));
  // Characters newer than Python's Unicode, as the compiler's lexer classes them: a Garay
  // letter (Unicode 16) and a CJK ideograph (Unicode 15) are identifiers, a Kaktovik numeral
  // (Unicode 15) is not.
  EXPECT_TRUE(unicode::is_xid_start(U'\U00010D4A'));
  EXPECT_TRUE(unicode::is_xid_start(U'\U00031350'));
  EXPECT_FALSE(unicode::is_xid_continue(U'\U0001D2C0'));
  EXPECT_EQ(unicode::valid_utf8_prefix("ok\xC3\xA9\xED\xA0\x80"), 4u);  // a surrogate
  EXPECT_EQ(unicode::valid_utf8_prefix("\xF4\x90\x80\x80"), 0u);        // above U+10FFFF
  EXPECT_EQ(unicode::valid_utf8_prefix("abc\xE6\x97"), 3u);             // cut short
}

}  // namespace
}  // namespace morvane::syntax
