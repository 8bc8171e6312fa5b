#include "core/from_meta/value.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

#include "common/uint128.hpp"
#include "syntax/expr.hpp"
#include "syntax/literal.hpp"

namespace morvane::core::from_meta {

using diagnostics::Diagnostic;
using diagnostics::Result;
using syntax::LitKind;
using syntax::Span;
using syntax::TokenStream;

namespace {

// The value of an item and where errors about it are reported: its first token, the `=` of
// `key =` with nothing after it, or the item itself when it has no value (a path or a list).
struct Value {
  const TokenStream* tokens;
  Span span;
};

Value value_of(const MetaItem& item) {
  const TokenStream* tokens = item.value();
  if (!tokens) return {nullptr, item.span()};
  if (!tokens->empty()) return {tokens, tokens->front().span()};
  if (const MetaItem::KeyValue* key_value = item.as_key_value())
    return {tokens, key_value->eq.span()};
  return {tokens, item.span()};
}

std::string path_text(const syntax::Path& path) {
  std::string text = path.leading_colon ? "::" : "";
  for (std::size_t i = 0; i < path.segments.size(); ++i) {
    if (i > 0) text += "::";
    text += path.segments[i].ident.to_string();
  }
  return text;
}

// What the value is, in words: the kind of a literal, a path by its text, or the other forms
// the meta item names.
std::string found(const MetaItem& item, const Value& value) {
  if (const syntax::Path* path = item.as_path()) return "path `" + path_text(*path) + "`";
  if (const MetaItem::List* list = item.as_list())
    return "list `" + path_text(list->path) + "(..)`";
  if (value.tokens->empty()) return "no value";
  if (syntax::ParseResult<syntax::Expr> expr = syntax::parse_expr(*value.tokens)) {
    const syntax::Expr& e = syntax::strip_groups(*expr);
    if (e.kind == syntax::Expr::Kind::Path && e.path) return "path `" + path_text(*e.path) + "`";
    if (e.kind != syntax::Expr::Kind::Lit) return "expression";
  }
  return std::string(MetaItem(*value.tokens).description());
}

std::string for_type(NumberType type) {
  std::string text = " for `";
  text += type.name;
  text += '`';
  return text;
}

Diagnostic wrong_value(const MetaItem& item, const Value& value, std::string_view expected) {
  return diagnostics::error(value.span,
                            "expected " + std::string(expected) + ", found " + found(item, value));
}

// The one literal of the value, seen through a none-delimited group that holds it alone.
const syntax::Literal* literal_at(const syntax::TokenTree& tree) {
  if (const syntax::Literal* literal = tree.literal()) return literal;
  const syntax::Group* group = tree.group();
  if (!group || group->delimiter() != syntax::Delimiter::None || group->stream().size() != 1)
    return nullptr;
  return literal_at(group->stream()[0]);
}

const syntax::Literal* single_literal(const Value& value) {
  if (!value.tokens || value.tokens->size() != 1) return nullptr;
  return literal_at((*value.tokens)[0]);
}

// The one literal of the value, optionally after a `-`.
struct Number {
  bool negative = false;
  const syntax::Literal* literal = nullptr;
};

std::optional<Number> number_of(const Value& value) {
  if (!value.tokens) return std::nullopt;
  const TokenStream& tokens = *value.tokens;
  if (const syntax::Literal* literal = single_literal(value)) return Number{false, literal};
  if (tokens.size() == 2 && tokens[0].is_punct('-')) {
    if (const syntax::Literal* literal = literal_at(tokens[1])) return Number{true, literal};
  }
  return std::nullopt;
}

// An integer literal, one too large for 128 bits included: the syntax tree does not call that
// one an integer (the compiler refuses it in code), but as a value it is an integer out of
// range.
std::optional<syntax::IntegerLiteral> integer_of(const syntax::Literal& literal) {
  return syntax::integer_literal_value(literal.text());
}

std::string decimal(UInt128 value, bool negative) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + value.divide(10)));
  } while (!value.is_zero());
  return negative ? "-" + digits : digits;
}

Diagnostic out_of_range(Span span, NumberType type, std::string_view what) {
  return diagnostics::error(span, std::string(what) + " literal out of range" + for_type(type));
}

Diagnostic wrong_suffix(Span span, NumberType type, std::string_view suffix) {
  return diagnostics::error(span, "mismatched literal suffix: expected `" + std::string(type.name) +
                                      "`, found `" + std::string(suffix) + "`");
}

// Whether the decimal number `digits` (digits, an optional fraction, an optional exponent) is
// below one. A number that does not fit a float type is either too large or too small for it,
// and this tells the two apart.
bool below_one(std::string_view digits) {
  std::size_t e = digits.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view text = digits.substr(e + 1);
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    for (char c : text) {
      if (c < '0' || c > '9') continue;
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
    digits = digits.substr(0, e);
  }
  std::size_t point = digits.find('.');
  std::string_view whole = digits.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : digits.substr(point + 1);
  std::size_t first = whole.find_first_not_of('0');
  // The power of ten of the leading digit, plus one.
  long long magnitude;
  if (first != std::string_view::npos) {
    magnitude = static_cast<long long>(whole.size() - first);
  } else {
    std::size_t nonzero = fraction.find_first_not_of('0');
    if (nonzero == std::string_view::npos) return true;
    magnitude = -static_cast<long long>(nonzero);
  }
  return magnitude + exponent <= 0;
}

// Reads the decimal number `digits` as std::from_chars does: the nearest value, and
// `result_out_of_range` when that is zero or infinite though the number is not.
template <class F>
std::errc read_float(std::string_view digits, F& value, bool& whole) {
#if defined(__cpp_lib_to_chars)
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  whole = end == digits.data() + digits.size();
  return error;
#else
  // Some standard libraries (libc++ before 20) have no floating-point from_chars. strtof and
  // strtod read the same decimal numbers in the C locale, which the engine never changes; they
  // report ERANGE for a subnormal result too, which from_chars returns as a value.
  std::string text(digits);
  char* end = nullptr;
  errno = 0;
  if constexpr (std::is_same_v<F, float>) {
    value = std::strtof(text.c_str(), &end);
  } else {
    value = std::strtod(text.c_str(), &end);
  }
  whole = end == text.c_str() + text.size();
  bool out_of_range = errno == ERANGE && (value == 0 || std::isinf(value));
  return out_of_range ? std::errc::result_out_of_range : std::errc();
#endif
}

template <class F>
std::optional<std::string> shortest(std::string_view digits, bool negative) {
  F value{};
  bool whole = false;
  std::errc error = read_float(digits, value, whole);
  if (!whole) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Too small for the type: the nearest value is zero, as the compiler makes it.
    if (!below_one(digits)) return std::nullopt;
    value = 0;
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  if (negative) value = -value;
  char buffer[64];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

// A literal of the wanted kind whose value does not read: an escape the compiler refuses
// (`"\x80"`), two characters in a character literal. The compiler reports the literal too.
Diagnostic invalid_literal(const Value& value, std::string_view what) {
  return diagnostics::error(value.span, "invalid " + std::string(what));
}

}  // namespace

Result<std::string> string_value(const MetaItem& item) {
  Value value = value_of(item);
  const syntax::Literal* literal = single_literal(value);
  if (!literal || syntax::classify_literal(*literal) != LitKind::Str)
    return unexpected(wrong_value(item, value, "string literal"));
  std::optional<std::string> text = syntax::string_literal_value(literal->text());
  if (!text) return unexpected(invalid_literal(value, "string literal"));
  return std::move(*text);
}

Result<bool> bool_value(const MetaItem& item) {
  // A flag: the bare path alone is `true`.
  if (item.kind() == MetaItem::Kind::Path) return true;
  Value value = value_of(item);
  if (value.tokens && value.tokens->size() == 1) {
    const TokenStream& tokens = *value.tokens;
    if (tokens[0].is_ident("true")) return true;
    if (tokens[0].is_ident("false")) return false;
  }
  return unexpected(wrong_value(item, value, "boolean literal"));
}

Result<char32_t> char_value(const MetaItem& item) {
  Value value = value_of(item);
  const syntax::Literal* literal = single_literal(value);
  if (!literal || syntax::classify_literal(*literal) != LitKind::Char)
    return unexpected(wrong_value(item, value, "character literal"));
  std::optional<char32_t> code = syntax::char_literal_value(literal->text());
  if (!code) return unexpected(invalid_literal(value, "character literal"));
  return *code;
}

Result<std::string> integer_value(const MetaItem& item, NumberType type) {
  Value value = value_of(item);
  std::optional<Number> number = number_of(value);
  std::optional<syntax::IntegerLiteral> integer;
  if (number) integer = integer_of(*number->literal);
  if (!integer) return unexpected(wrong_value(item, value, "integer literal" + for_type(type)));
  // A `-` before the literal, or in it as the host's negative constructors write it.
  bool negative = number->negative != integer->negative;
  if (negative && !type.is_signed) {
    std::string message = "expected integer literal" + for_type(type) + ", found `";
    if (number->negative) message += '-';
    message += number->literal->text();
    message += "`: `";
    message += type.name;
    message += "` cannot be negative";
    return unexpected(diagnostics::error(value.span, std::move(message)));
  }
  if (!integer->suffix.empty() && integer->suffix != type.name)
    return unexpected(wrong_suffix(value.span, type, integer->suffix));
  // The largest magnitude: 2^(bits-1) for a negative signed value, else all its value bits.
  UInt128 limit = UInt128::ones(type.is_signed ? type.bits - 1 : type.bits);
  if (type.is_signed && negative) limit.multiply_add(1, 1);
  if (!integer->magnitude || *integer->magnitude > limit)
    return unexpected(out_of_range(value.span, type, "integer"));
  return decimal(*integer->magnitude, negative && !integer->magnitude->is_zero());
}

Result<std::string> float_value(const MetaItem& item, NumberType type) {
  Value value = value_of(item);
  std::optional<Number> number = number_of(value);
  std::string digits;
  std::string_view suffix;
  bool negative = false;
  if (std::optional<syntax::IntegerLiteral> integer =
          number ? integer_of(*number->literal) : std::nullopt) {
    suffix = integer->suffix;
    negative = integer->negative;
    if (integer->base == 10) {
      // The digits as written, so a value beyond 128 bits is still read.
      for (char c : integer->digits)
        if (c != '_') digits.push_back(c);
    } else if (integer->magnitude) {
      digits = decimal(*integer->magnitude, false);
    } else {
      return unexpected(out_of_range(value.span, type, "float"));
    }
  } else if (std::optional<syntax::FloatLiteral> float_literal =
                 number ? syntax::float_literal_value(number->literal->text()) : std::nullopt) {
    suffix = float_literal->suffix;
    negative = float_literal->negative;
    digits = std::move(float_literal->digits);
  } else {
    return unexpected(wrong_value(item, value, "float literal" + for_type(type)));
  }
  if (!suffix.empty() && suffix != type.name)
    return unexpected(wrong_suffix(value.span, type, suffix));
  negative = negative != number->negative;
  std::optional<std::string> text =
      type.bits == 32 ? shortest<float>(digits, negative) : shortest<double>(digits, negative);
  if (!text) return unexpected(out_of_range(value.span, type, "float"));
  return std::move(*text);
}

Result<syntax::Literal> literal_value(const MetaItem& item) {
  Value value = value_of(item);
  if (const syntax::Literal* literal = single_literal(value)) return *literal;
  return unexpected(wrong_value(item, value, "literal"));
}

Result<TokenStream> tokens_value(const MetaItem& item) {
  const MetaItem::KeyValue* key_value = item.as_key_value();
  if (!key_value) return item.to_token_stream();
  if (key_value->value.empty()) return unexpected(wrong_value(item, value_of(item), "value"));
  return key_value->value;
}

}  // namespace morvane::core::from_meta
