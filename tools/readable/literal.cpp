/*
 * Builds a literal's source text from a value and passes it with the span to
 * `Literal::from_source`. The integer overloads forward to one template, so signed and unsigned
 * values are each formatted in their own type.
 */
#include "tools/readable/literal.hpp"

#include <charconv>
#include <string>

#include "common/fatal.hpp"
#include "syntax/unicode/unicode.hpp"

namespace morvane::syntax {

namespace {

template <class Int>
Literal integer_literal(Int value, std::string_view suffix, Span span) {
  // A 64-bit value needs at most 20 characters, as in -9223372036854775808, so the conversion fits
  // and its error code can be ignored.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  std::string text(buf, end);
  text += suffix;
  return Literal::from_source(text, span);
}

}  // namespace

Literal character_literal(char32_t value, Span span) {
  // Surrogates such as 0xD800 lie below 0x10FFFF, so they need their own range test.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    fatal("character_literal of a non-scalar value");
  std::string text = "'";
  unicode::append_escape_debug(
      text, value, {.grapheme_extended = true, .single_quote = true, .double_quote = false});
  text += '\'';
  return Literal::from_source(text, span);
}

Literal unsuffixed_literal(std::int64_t value, Span span) {
  return integer_literal(value, "", span);
}
Literal unsuffixed_literal(std::uint64_t value, Span span) {
  return integer_literal(value, "", span);
}
Literal suffixed_literal(std::int64_t value, std::string_view suffix, Span span) {
  return integer_literal(value, suffix, span);
}
Literal suffixed_literal(std::uint64_t value, std::string_view suffix, Span span) {
  return integer_literal(value, suffix, span);
}

}  // namespace morvane::syntax
