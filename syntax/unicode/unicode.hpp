// The Unicode the syntax layer needs: UTF-8 decoding and encoding, the identifier classes,
// NFC for identifiers, and the escaping of Rust's `char::escape_debug`.
//
// Decoding here trusts its input to be valid UTF-8 (the lexer validates a text once before
// it reads it); `valid_utf8_prefix` is that validation. Everything is table lookup by binary
// search, so the cost is paid only by non-ASCII characters; callers keep ASCII fast paths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane::syntax::unicode {

// The length of the longest prefix of `text` that is valid UTF-8 (as Rust's `str` requires:
// no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t valid_utf8_prefix(std::string_view text);

// Decodes the character at `i` of valid UTF-8 and advances `i` past it.
inline char32_t decode(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    i += 1;
    return c;
  }
  if (c < 0xE0) {
    char32_t v = ((c & 0x1F) << 6) | (byte(i + 1) & 0x3F);
    i += 2;
    return v;
  }
  if (c < 0xF0) {
    char32_t v = ((c & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    i += 3;
    return v;
  }
  char32_t v = ((c & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
               (byte(i + 3) & 0x3F);
  i += 4;
  return v;
}

void append_utf8(std::string& out, char32_t c);

bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);
bool is_grapheme_extend(char32_t c);
// Rust's `core::unicode::printable::is_printable`.
bool is_printable(char32_t c);
// Rust's whitespace in source (Pattern_White_Space).
inline bool is_rust_whitespace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029;
}

// The NFC form of valid UTF-8 text (identifiers are compared in NFC, as the compiler does).
std::string nfc(std::string_view text);

// Appends `c` escaped as `char::escape_debug_ext` does with the given options.
struct EscapeOptions {
  bool grapheme_extended = true;
  bool single_quote = true;
  bool double_quote = true;
};
void append_escape_debug(std::string& out, char32_t c, EscapeOptions options);
// Appends `\u{hex}` for `c`, in lower-case hex without leading zeros.
void append_unicode_escape(std::string& out, char32_t c);

}  // namespace morvane::syntax::unicode
