#include "syntax/literal.hpp"

#include <algorithm>
#include <array>

#include "syntax/unicode/unicode.hpp"

namespace morvane::syntax {
namespace {

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a digit in any base up to 16, or 99 for a character that is none.
int digit_value(char c) {
  if (is_decimal_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

bool is_int_suffix(std::string_view s) {
  static constexpr std::array<std::string_view, 12> kSuffixes = {
      "i8", "i16", "i32", "i64", "i128", "isize", "u8", "u16", "u32", "u64", "u128", "usize"};
  return std::find(kSuffixes.begin(), kSuffixes.end(), s) != kSuffixes.end();
}

bool is_float_suffix(std::string_view s) {
  return s == "f16" || s == "f32" || s == "f64" || s == "f128";
}

// ---- quoted literals ----

// The index just past the closing `quote` of a literal whose body starts at `i`, or 0.
std::size_t quoted_end(std::string_view t, std::size_t i, char quote) {
  while (i < t.size()) {
    if (t[i] == '\\') {
      i += 2;
      continue;
    }
    if (t[i] == quote) return i + 1;
    ++i;
  }
  return 0;
}

// The index just past a raw string whose hashes start at `i` (`#"..."#`), or 0.
std::size_t raw_end(std::string_view t, std::size_t i) {
  std::size_t hashes = 0;
  while (i < t.size() && t[i] == '#') ++hashes, ++i;
  if (i >= t.size() || t[i] != '"') return 0;
  for (++i; i < t.size(); ++i) {
    if (t[i] != '"') continue;
    std::size_t h = 0;
    while (h < hashes && i + 1 + h < t.size() && t[i + 1 + h] == '#') ++h;
    if (h == hashes) return i + 1 + h;
  }
  return 0;
}

// A quoted literal whose quote (or, when raw, first hash or quote) is at `at`. The compiler
// accepts no suffix on these, so anything after the closing quote makes it unclassified.
LitKind quoted_literal(std::string_view t, std::size_t at, LitKind kind, bool raw, char quote) {
  std::size_t end = raw ? raw_end(t, at) : quoted_end(t, at + 1, quote);
  return end == t.size() ? kind : LitKind::Verbatim;
}

bool is_escape_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The body between the quotes of a plain string or character literal, unescaped. An escape
// the compiler refuses there (an unknown one, `\x80` and above, a surrogate) gives no value,
// so the value is always UTF-8.
std::optional<std::string> unescape(std::string_view body) {
  std::string out;
  out.reserve(body.size());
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
        if (i + 2 > body.size()) return std::nullopt;
        int hi = digit_value(body[i]), lo = digit_value(body[i + 1]);
        if (hi > 7 || lo > 15) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        if (i >= body.size() || body[i] != '{') return std::nullopt;
        std::uint32_t value = 0;
        for (++i; i < body.size() && body[i] != '}'; ++i) {
          if (body[i] == '_') continue;
          int d = digit_value(body[i]);
          if (d > 15 || value > 0x10FFFF) return std::nullopt;
          value = value * 16 + static_cast<std::uint32_t>(d);
        }
        if (i >= body.size() || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
          return std::nullopt;
        ++i;
        unicode::append_utf8(out, value);
        break;
      }
      case '\n':
        // A line continuation: the newline and the white space after it are dropped.
        while (i < body.size() && is_escape_whitespace(body[i])) ++i;
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// ---- numbers ----

// A number as the compiler's lexer splits it: sign, base prefix, digits, fraction, exponent,
// suffix. No value for what is no number at all: no digits, a digit beyond the base (`0b2`),
// a `.` not followed by a digit (`1.e3`, which the compiler lexes as a field access), an
// exponent without digits (`1e`).
struct NumberText {
  bool negative = false;
  unsigned base = 10;
  std::string_view digits;  // the integer part as written, without sign and prefix
  bool overflow = false;    // the integer part does not fit in 128 bits
  UInt128 value;
  bool is_float = false;      // a fraction or an exponent follows the integer part
  std::string_view mantissa;  // all but the suffix, without sign and prefix
  std::string_view suffix;
};

std::optional<NumberText> read_number(std::string_view t) {
  NumberText n;
  if (!t.empty() && t[0] == '-') {
    n.negative = true;
    t.remove_prefix(1);
  }
  if (t.empty() || !is_decimal_digit(t[0])) return std::nullopt;
  std::size_t i = 0;
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
    n.base = t[1] == 'x' ? 16 : t[1] == 'o' ? 8 : 2;
    t.remove_prefix(2);
  }
  bool digits = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '_') continue;
    int d = digit_value(c);
    if (n.base == 16 ? d >= 16 : !is_decimal_digit(c)) break;
    if (static_cast<unsigned>(d) >= n.base) return std::nullopt;
    digits = true;
    if (!n.overflow && !n.value.multiply_add(n.base, static_cast<unsigned>(d))) n.overflow = true;
  }
  if (!digits) return std::nullopt;
  n.digits = t.substr(0, i);
  if (n.base == 10) {
    if (i < t.size() && t[i] == '.') {
      n.is_float = true;
      ++i;
      if (i < t.size() && !is_decimal_digit(t[i])) return std::nullopt;
      while (i < t.size() && (is_decimal_digit(t[i]) || t[i] == '_')) ++i;
    }
    // After decimal digits an `e` always starts an exponent: the lexer never reads it as a
    // suffix.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      n.is_float = true;
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      bool exponent_digits = false;
      for (; i < t.size() && (is_decimal_digit(t[i]) || t[i] == '_'); ++i)
        exponent_digits |= t[i] != '_';
      if (!exponent_digits) return std::nullopt;
    }
  }
  n.mantissa = t.substr(0, i);
  n.suffix = t.substr(i);
  return n;
}

// The kind of a number literal, as the compiler's literal check judges what its lexer split.
LitKind number_kind(const NumberText& n) {
  if (n.is_float)
    return n.suffix.empty() || is_float_suffix(n.suffix) ? LitKind::Float : LitKind::Verbatim;
  // `1f32` is a float; `0b1f32` is a "binary float literal", which the compiler rejects.
  if (is_float_suffix(n.suffix)) return n.base == 10 ? LitKind::Float : LitKind::Verbatim;
  if (!n.suffix.empty() && !is_int_suffix(n.suffix)) return LitKind::Verbatim;
  return n.overflow ? LitKind::Verbatim : LitKind::Int;
}

}  // namespace

LitKind classify_literal(std::string_view t) {
  if (t.empty()) return LitKind::Verbatim;
  auto second = [&](char c) { return t.size() > 1 && t[1] == c; };
  switch (t[0]) {
    case '"':
      return quoted_literal(t, 0, LitKind::Str, false, '"');
    case '\'':
      return quoted_literal(t, 0, LitKind::Char, false, '\'');
    case 'r':
      return quoted_literal(t, 1, LitKind::Str, true, '"');
    case 'b':
      if (second('\'')) return quoted_literal(t, 1, LitKind::Byte, false, '\'');
      if (second('"')) return quoted_literal(t, 1, LitKind::ByteStr, false, '"');
      if (second('r')) return quoted_literal(t, 2, LitKind::ByteStr, true, '"');
      return LitKind::Verbatim;
    case 'c':
      if (second('"')) return quoted_literal(t, 1, LitKind::CStr, false, '"');
      if (second('r')) return quoted_literal(t, 2, LitKind::CStr, true, '"');
      return LitKind::Verbatim;
    default: {
      std::optional<NumberText> n = read_number(t);
      return n ? number_kind(*n) : LitKind::Verbatim;
    }
  }
}

std::optional<std::string> string_literal_value(std::string_view text) {
  if (!text.empty() && text[0] == 'r') {
    std::size_t hashes = 1;
    while (hashes < text.size() && text[hashes] == '#') ++hashes;
    hashes -= 1;
    const std::size_t open = 1 + hashes;
    const std::size_t end = raw_end(text, 1);
    if (end == 0) return std::nullopt;
    // `end` is past the closing quote and its hashes.
    return std::string(text.substr(open + 1, end - hashes - 1 - (open + 1)));
  }
  if (text.empty() || text[0] != '"') return std::nullopt;
  // The closing quote is the first unescaped `"`; anything after it is a suffix.
  std::size_t close = quoted_end(text, 1, '"');
  if (close == 0) return std::nullopt;
  return unescape(text.substr(1, close - 2));
}

std::optional<char32_t> char_literal_value(std::string_view text) {
  std::size_t close = quoted_end(text, 1, '\'');
  if (text.empty() || text[0] != '\'' || close != text.size()) return std::nullopt;
  std::optional<std::string> value = unescape(text.substr(1, close - 2));
  // Exactly one character: the escapes keep the value UTF-8, and the lexer made the rest so.
  if (!value || value->empty() || unicode::valid_utf8_prefix(*value) != value->size())
    return std::nullopt;
  std::size_t end = 0;
  char32_t c = unicode::decode(*value, end);
  if (end != value->size()) return std::nullopt;
  return c;
}

std::optional<IntegerLiteral> integer_literal_value(std::string_view text) {
  std::optional<NumberText> n = read_number(text);
  if (!n || n->is_float || (!n->suffix.empty() && !is_int_suffix(n->suffix))) return std::nullopt;
  IntegerLiteral out{n->negative, n->base, n->digits, std::nullopt, n->suffix};
  if (!n->overflow) out.magnitude = n->value;
  return out;
}

std::optional<FloatLiteral> float_literal_value(std::string_view text) {
  std::optional<NumberText> n = read_number(text);
  if (!n || number_kind(*n) != LitKind::Float) return std::nullopt;
  FloatLiteral out{n->negative, {}, n->suffix};
  for (char c : n->mantissa)
    if (c != '_') out.digits.push_back(c);
  if (out.digits.back() == '.') out.digits.pop_back();
  return out;
}

}  // namespace morvane::syntax
