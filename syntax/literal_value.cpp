/*
 * Turns the source text of a Rust string literal into the bytes it stands for. The first character
 * picks the route: a raw literal is cut out between its delimiters and copied as it is, while a
 * plain one is cut at its closing quote and its body decoded escape by escape. A fault on either
 * route gives an empty optional, never a partial string. No state is kept between calls.
 */
#include "syntax/literal_value.hpp"

#include <cstdint>

#include "syntax/unicode/unicode.hpp"

namespace morvane::syntax {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The body between the quotes of a plain string literal, unescaped.
std::optional<std::string> unescape(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  // The header has no increment because each escape takes a different number of characters, so
  // every branch moves `i` itself.
  for (std::size_t i = 0; i < body.size();) {
    char c = body[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= body.size()) return std::nullopt;
    char e = body[i++];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case '0':
        out += '\0';
        break;
      case '\'':
        out += '\'';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        // Exactly two digits are needed: `\x41` gives 4 * 16 + 1 = 65, the byte `A`.
        if (i + 2 > body.size()) return std::nullopt;
        int hi = hex_digit(body[i]), lo = hex_digit(body[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        if (i >= body.size() || body[i] != '{') return std::nullopt;
        std::uint32_t value = 0;
        for (++i; i < body.size() && body[i] != '}'; ++i) {
          if (body[i] == '_') continue;
          int d = hex_digit(body[i]);
          if (d < 0) return std::nullopt;
          value = value * 16 + static_cast<std::uint32_t>(d);
        }
        // Reaching the end means the `}` is missing. Surrogates are refused because they are not
        // Unicode scalar values and have no valid UTF-8 form.
        if (i >= body.size() || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
          return std::nullopt;
        ++i;
        unicode::append_utf8(out, value);
        break;
      }
      case '\n':
        // A line continuation: the newline and the white space after it are dropped.
        while (i < body.size() && is_whitespace(body[i])) ++i;
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> string_literal_value(std::string_view text) {
  if (!text.empty() && text[0] == 'r') {
    // Counting starts at 1 to step over the `r`, which is taken off again below: `r##"a"##` stops
    // at 3, so `hashes` is 2 and the quote is at index 3.
    std::size_t hashes = 1;
    while (hashes < text.size() && text[hashes] == '#') ++hashes;
    hashes -= 1;
    std::size_t open = 1 + hashes;
    if (open >= text.size() || text[open] != '"') return std::nullopt;
    std::string closing = "\"" + std::string(hashes, '#');
    // A quote followed by too few hashes stays in the value: in `r#"a"b"#` the match is at index
    // 6, giving `a"b`.
    std::size_t close = text.find(closing, open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(open + 1, close - open - 1));
  }
  if (text.empty() || text[0] != '"') return std::nullopt;
  // The closing quote is the last unescaped `"`; anything after it is a suffix.
  std::size_t close = text.size();
  for (std::size_t i = 1; i < text.size(); ++i) {
    // Skipping the character after a backslash keeps `\"` from ending the literal, and `\\` from
    // hiding the quote after it.
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      close = i;
      break;
    }
  }
  if (close == text.size()) return std::nullopt;
  return unescape(text.substr(1, close - 1));
}

}  // namespace morvane::syntax
