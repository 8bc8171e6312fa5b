// The values that attribute arguments convert into: strings, booleans, characters, integers
// and floats, for the facade's `FromMeta` implementations of those Rust types.
//
// An item converts when its tokens (the value of `key = value`, or a bare item's own tokens)
// are one literal of the wanted kind, as `MetaItem::description` names it; anything else is
// refused with `MetaItem::expected` naming that kind. A bare path converts to `true`, so a flag
// is written `#[attr(flag)]`. Integers and floats may be negated (`-1` is a negation, not a
// literal); a suffix must name the wanted type; a value the type cannot hold is an error at
// the item. Integers are read into 128 bits and checked against the width the Rust side asks
// for, so one routine serves every integer type.
//
// On the wire the wanted type is a class byte (0 string, 1 bool, 2 char, 3 integer, 4 float);
// an integer adds u8 signed, u8 bits and the type's name, a float u8 bits and its name. The
// answer is a result: a string as text, a bool as u8, a char as its code point, integers and
// floats as decimal text that Rust's `str::parse` reads back exactly.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "facade.hpp"
#include "syntax/fatal.hpp"
#include "syntax/literal_value.hpp"

namespace morvane::host {
namespace {

using core::from_meta::MetaItem;
using diagnostics::Diagnostic;
using diagnostics::Result;
using u128 = unsigned __int128;

struct Wanted {
  enum Class : std::uint8_t {
    String = 0,
    Bool = 1,
    Char = 2,
    Integer = 3,
    Float = 4
  } kind = String;
  bool is_signed = false;
  unsigned bits = 0;
  std::string name;
};

// The one literal of the item's tokens, optionally after a `-`.
struct Number {
  bool negative = false;
  syntax::Literal literal;
};

std::optional<Number> number_of(const MetaItem& item) {
  const syntax::TokenStream* tokens = item.tokens();
  if (!tokens) return std::nullopt;
  if (tokens->size() == 1 && (*tokens)[0].is_literal())
    return Number{false, *(*tokens)[0].literal()};
  if (tokens->size() == 2 && (*tokens)[0].is_punct('-') && (*tokens)[1].is_literal()) {
    return Number{true, *(*tokens)[1].literal()};
  }
  return std::nullopt;
}

// An integer literal's digits, in any base, and its suffix. None when the magnitude does not
// fit in 128 bits.
struct IntegerText {
  std::optional<u128> magnitude;
  std::string_view suffix;
};

IntegerText read_integer(std::string_view text) {
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    text.remove_prefix(2);
  }
  u128 value = 0;
  bool overflow = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') continue;
    unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                     : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                            : 99;
    // In base 10 an `e` or `f` starts no digit; the literal's kind was checked before.
    if (digit >= base) break;
    if (value > (~u128(0) - digit) / base) overflow = true;
    value = value * base + digit;
  }
  IntegerText result;
  if (!overflow) result.magnitude = value;
  result.suffix = text.substr(i);
  return result;
}

std::string decimal(u128 value, bool negative) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return negative ? "-" + digits : digits;
}

Diagnostic out_of_range(const MetaItem& item, const Wanted& wanted, std::string_view what) {
  return diagnostics::error(item.span(),
                            std::string(what) + " literal out of range for `" + wanted.name + "`");
}

Diagnostic wrong_suffix(const MetaItem& item, const Wanted& wanted, std::string_view suffix) {
  return diagnostics::error(item.span(), "mismatched literal suffix: expected `" + wanted.name +
                                             "`, found `" + std::string(suffix) + "`");
}

Result<std::string> integer_value(const MetaItem& item, const Wanted& wanted) {
  std::optional<Number> number = number_of(item);
  if (!number || (number->negative && !wanted.is_signed))
    return unexpected(item.expected("integer literal"));
  MetaItem literal_item{syntax::TokenStream{number->literal}};
  if (literal_item.description() != "integer literal")
    return unexpected(item.expected("integer literal"));
  IntegerText text = read_integer(number->literal.text());
  if (!text.suffix.empty() && text.suffix != wanted.name)
    return unexpected(wrong_suffix(item, wanted, text.suffix));
  u128 limit = wanted.is_signed     ? (u128(1) << (wanted.bits - 1)) - (number->negative ? 0 : 1)
               : wanted.bits == 128 ? ~u128(0)
                                    : (u128(1) << wanted.bits) - 1;
  if (!text.magnitude || *text.magnitude > limit)
    return unexpected(out_of_range(item, wanted, "integer"));
  return decimal(*text.magnitude, number->negative && *text.magnitude != 0);
}

template <class F>
std::optional<std::string> shortest(std::string_view digits, bool negative) {
  F value{};
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (negative) value = -value;
  char buffer[64];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

Result<std::string> float_value(const MetaItem& item, const Wanted& wanted) {
  std::optional<Number> number = number_of(item);
  if (!number) return unexpected(item.expected("float literal"));
  MetaItem literal_item{syntax::TokenStream{number->literal}};
  std::string_view kind = literal_item.description();
  std::string digits;
  std::string_view suffix;
  if (kind == "integer literal") {
    IntegerText text = read_integer(number->literal.text());
    if (!text.magnitude) return unexpected(out_of_range(item, wanted, "float"));
    digits = decimal(*text.magnitude, false);
    suffix = text.suffix;
  } else if (kind == "float literal") {
    std::string_view text = number->literal.text();
    std::size_t end = text.find("f");
    suffix = end == std::string_view::npos ? std::string_view() : text.substr(end);
    for (char c : text.substr(0, end)) {
      if (c != '_') digits.push_back(c);
    }
    if (!digits.empty() && digits.back() == '.') digits.pop_back();
  } else {
    return unexpected(item.expected("float literal"));
  }
  if (!suffix.empty() && suffix != wanted.name)
    return unexpected(wrong_suffix(item, wanted, suffix));
  std::optional<std::string> value = wanted.bits == 32 ? shortest<float>(digits, number->negative)
                                                       : shortest<double>(digits, number->negative);
  if (!value) return unexpected(out_of_range(item, wanted, "float"));
  return *value;
}

// A character literal's value, read as the string literal of the same content (the escapes of
// the two are the same); `'"'` is the one content a string literal would need escaped.
std::optional<char32_t> char_value(std::string_view text) {
  std::size_t close = text.rfind('\'');
  if (text.size() < 3 || text[0] != '\'' || close == 0) return std::nullopt;
  std::string_view content = text.substr(1, close - 1);
  if (content == "\"") return U'"';
  std::optional<std::string> value =
      syntax::string_literal_value("\"" + std::string(content) + "\"");
  if (!value || value->empty()) return std::nullopt;
  // Exactly one UTF-8 encoded scalar value.
  const auto* s = reinterpret_cast<const unsigned char*>(value->data());
  std::size_t length = s[0] < 0x80 ? 1 : s[0] < 0xe0 ? 2 : s[0] < 0xf0 ? 3 : 4;
  if (length != value->size()) return std::nullopt;
  char32_t code = length == 1   ? s[0]
                  : length == 2 ? s[0] & 0x1f
                  : length == 3 ? s[0] & 0x0f
                                : s[0] & 0x07;
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (s[i] & 0x3f);
  return code;
}

const syntax::Literal* single_literal(const MetaItem& item) {
  const syntax::TokenStream* tokens = item.tokens();
  if (!tokens || tokens->size() != 1 || !(*tokens)[0].is_literal()) return nullptr;
  return (*tokens)[0].literal();
}

}  // namespace

void meta_value(Reader& in, Writer& out) {
  const MetaItem& item = read_node(in);
  Wanted wanted;
  wanted.kind = static_cast<Wanted::Class>(in.u8());
  if (wanted.kind == Wanted::Integer) {
    wanted.is_signed = in.u8() != 0;
    wanted.bits = in.u8();
    wanted.name = in.text();
    if (wanted.bits < 8 || wanted.bits > 128) fatal("malformed bridge input: integer width");
  } else if (wanted.kind == Wanted::Float) {
    wanted.bits = in.u8();
    wanted.name = in.text();
  } else if (wanted.kind > Wanted::Char) {
    fatal("malformed bridge input: value type");
  }
  in.finish();

  auto fail = [&](const Diagnostic& diagnostic) {
    out.u8(0);
    write_diagnostic(out, diagnostic);
  };
  switch (wanted.kind) {
    case Wanted::String: {
      const syntax::Literal* literal = single_literal(item);
      std::optional<std::string> value;
      if (literal && item.description() == "string literal")
        value = syntax::string_literal_value(literal->text());
      if (!value) return fail(item.expected("string literal"));
      out.u8(1);
      out.text(*value);
      return;
    }
    case Wanted::Bool: {
      bool value = true;
      if (item.kind() != MetaItem::Kind::Path) {
        const syntax::TokenStream* tokens = item.tokens();
        if (!tokens || item.description() != "boolean literal")
          return fail(item.expected("boolean literal"));
        value = (*tokens)[0].is_ident("true");
      }
      out.u8(1);
      out.u8(value ? 1 : 0);
      return;
    }
    case Wanted::Char: {
      const syntax::Literal* literal = single_literal(item);
      std::optional<char32_t> value;
      if (literal && item.description() == "character literal") value = char_value(literal->text());
      if (!value) return fail(item.expected("character literal"));
      out.u8(1);
      out.varint(*value);
      return;
    }
    case Wanted::Integer:
    case Wanted::Float: {
      Result<std::string> value =
          wanted.kind == Wanted::Integer ? integer_value(item, wanted) : float_value(item, wanted);
      if (!value) return fail(value.error());
      out.u8(1);
      out.text(*value);
      return;
    }
  }
}

}  // namespace morvane::host
