// The lexer: Rust source text to tokens, as the compiler's own tokenizer hands them to a
// procedural macro (`str::parse::<proc_macro::TokenStream>()` and the input of a derive).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/expected.hpp"
#include "syntax/token.hpp"

namespace morvane::syntax {

struct LexError {
  std::string message;
  // Where the fault is: the span (the position in the source space for `lex_at`, the given span
  // for `lex_str`), and line and column from 1 within the lexed text, the column in characters.
  Span span;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

using LexResult = Expected<TokenStream, LexError>;

// The lexer's character classes, for code that reads token text as it does.
// A punctuation character: a token of its own, joint when another one follows at once.
constexpr bool is_punct_char(unsigned char c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
      return true;
    default:
      return false;
  }
}
constexpr bool is_ascii_ident_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ascii_ident_continue(unsigned char c) {
  return is_ascii_ident_start(c) || (c >= '0' && c <= '9');
}

// Lexes the text of a file that starts at position `base` (not 0) of the source space; every
// token's span is `base` plus its offset. The text is as the compiler reads a file: without a
// leading byte-order mark, CRLF turned into LF.
LexResult lex_at(std::string_view text, std::uint32_t base);
// Lexes text that is not in the source map; every token gets `span` (the host gives the
// tokens of a parsed string the call-site span).
LexResult lex_str(std::string_view text, Span span = Span::call_site());

}  // namespace morvane::syntax
