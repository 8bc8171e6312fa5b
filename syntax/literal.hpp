// Literal tokens read as the compiler reads them: what kind of literal a text is, and what it
// means, as opposed to how it is written. Every rule about a literal's text is here; the lexer
// checks a literal as it is written and reports what is wrong with it, everything after it
// reads the text through these functions.
//
// The texts come from the lexer or the host. The host hands a macro literals that the compiler
// reported and passed on all the same (`0b`, `'ab'`), so a text that is not a well-formed
// literal of the asked kind gives no kind (`Verbatim`) or no value, never a wrong one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/uint128.hpp"
#include "syntax/token.hpp"

namespace morvane::syntax {

// The kind of a literal (of a literal expression; `Bool` is `true` or `false`, which are
// identifiers as tokens).
enum class LitKind : std::uint8_t { Str, ByteStr, CStr, Byte, Char, Int, Float, Bool, Verbatim };

// The kind of a literal token as the compiler reads it: `1f32` is a float, `0x1f32` an
// integer; a suffix the compiler rejects (`1u7`, `"s"x`), an integer beyond 128 bits or a
// float suffix on a non-decimal integer gives `Verbatim`. A leading `-` (as the host's
// negative number constructors write it) is allowed on numbers. Never `Bool`: `true` and
// `false` are identifiers.
LitKind classify_literal(std::string_view text);
inline LitKind classify_literal(const Literal& literal) { return classify_literal(literal.text()); }

// The value of a string literal, plain (`"a\n"`) or raw (`r#"a"#`), in UTF-8; a suffix after
// the closing quote is ignored. No value for any other literal.
std::optional<std::string> string_literal_value(std::string_view text);

// The value of a character literal (`'a'`, `'\n'`, `'\u{e9}'`): one Unicode scalar value.
std::optional<char32_t> char_literal_value(std::string_view text);

// An integer literal read: `0x_ffu8` is 255 with the suffix `u8`. The integer as written may
// be too large for 128 bits (the compiler refuses it in code, `classify_literal` says
// `Verbatim`); it still reads, without a magnitude, so that a caller can call it an integer
// out of range.
struct IntegerLiteral {
  bool negative = false;    // a leading `-`, as the host's negative constructors write it
  unsigned base = 10;       // 16, 8 or 2 after `0x`, `0o`, `0b`
  std::string_view digits;  // as written, `_` included, without the sign, prefix and suffix
  std::optional<UInt128> magnitude;
  std::string_view suffix;  // an integer type's name, or empty
};
// No value for any other literal, or a suffix that is not an integer type.
std::optional<IntegerLiteral> integer_literal_value(std::string_view text);

// A float literal read: the digits as written without `_` and without a trailing `.`
// (`1_000.5e3` gives `1000.5e3`, `1.` gives `1`), and its suffix (`f32`, `f64` or empty). No
// value for any other literal; an integer with a float suffix (`1f32`) is a float.
struct FloatLiteral {
  bool negative = false;
  std::string digits;
  std::string_view suffix;
};
std::optional<FloatLiteral> float_literal_value(std::string_view text);

}  // namespace morvane::syntax
