// Shared pieces of the fuzz targets: a decoder from bytes to a token stream, and the checks
// every target makes on what the engine hands back.
//
// The lexer only ever produces balanced, lexable streams, and never a none-delimited group; the
// host hands the parser whatever the compiler's macro expansion built. So the parser targets
// read their input either as Rust text (most of the corpus) or, when the first byte says so, as
// a token stream decoded byte by byte, which reaches none-delimited groups, punctuation that no
// lexer joins and any mix of spacings. The decoder builds nesting with an explicit stack, so a
// long input costs heap, never native stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.hpp"
#include "syntax/symbol.hpp"
#include "syntax/token.hpp"
#include "tools/readable/printer.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::fuzz {

// Stops the run with a message: a broken promise, not a crash of the engine itself.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// A token stream from bytes. Each byte is one step: open or close a group (any delimiter,
// none included), or one identifier, keyword, punctuation character (either spacing) or literal
// from fixed tables. Closing with nothing open is ignored; groups left open at the end close.
inline syntax::TokenStream decode_tokens(std::string_view bytes) {
  using namespace syntax;
  static constexpr std::string_view kIdents[] = {
      "a",     "T",      "U",      "x",     "Self",  "self",  "super", "crate", "struct", "enum",
      "union", "impl",   "for",    "where", "dyn",   "fn",    "pub",   "in",    "as",     "mut",
      "const", "unsafe", "extern", "move",  "async", "if",    "else",  "match", "while",  "loop",
      "let",   "return", "break",  "dyn",   "true",  "false", "_",     "meta",  "doc",    "Option"};
  static constexpr std::string_view kPuncts = "+-*/%^!&|=<>@.,;:#$?~'";
  static constexpr std::string_view kLiterals[] = {
      "1", "0x1f", "1.5", "1e3", "'c'", "b'c'", "\"s\"", "b\"s\"", "r#\"s\"#", "1u8", "c\"s\""};
  constexpr std::size_t kIdentCount = std::size(kIdents);
  constexpr std::size_t kLiteralCount = std::size(kLiterals);

  struct Open {
    Delimiter delimiter;
    std::vector<TokenTree> trees;
  };
  std::vector<Open> stack;
  stack.push_back({Delimiter::None, {}});
  std::uint32_t pos = 1;
  auto span = [&] { return Span::from_index(pos++); };
  auto close = [&] {
    Open top = std::move(stack.back());
    stack.pop_back();
    Span s = span();
    stack.back().trees.emplace_back(
        Group(top.delimiter, TokenStream(std::move(top.trees)), s, s, s));
  };
  for (unsigned char b : bytes) {
    if (b < 4) {
      stack.push_back({static_cast<Delimiter>(b), {}});
    } else if (b < 8) {
      if (stack.size() > 1) close();
    } else if (b < 8 + 2 * kPuncts.size()) {
      std::size_t k = b - 8;
      stack.back().trees.emplace_back(
          Punct(kPuncts[k / 2], k % 2 ? Spacing::Joint : Spacing::Alone, span()));
    } else if (b < 8 + 2 * kPuncts.size() + kLiteralCount) {
      stack.back().trees.emplace_back(
          Literal::from_source(kLiterals[b - 8 - 2 * kPuncts.size()], span()));
    } else {
      std::size_t k = (b - 8 - 2 * kPuncts.size() - kLiteralCount) % (2 * kIdentCount);
      std::string_view text = kIdents[k % kIdentCount];
      if (k >= kIdentCount && text != "_" && text != "self" && text != "Self" && text != "super" &&
          text != "crate") {
        stack.back().trees.emplace_back(Ident::new_raw(text, span()));
      } else {
        stack.back().trees.emplace_back(Ident(text, span()));
      }
    }
  }
  while (stack.size() > 1) close();
  return TokenStream(std::move(stack.back().trees));
}

// The tokens of a fuzz input: Rust text, or (first byte 0xFF) the decoded stream of the rest.
// Text that does not lex gives nothing to parse.
// Whether the current input came from text; a decoded stream may hold what no text lexes to
// (a `'` before a literal), so what prints from it need not lex.
inline bool from_text = true;

inline bool input_tokens(const std::uint8_t* data, std::size_t size, syntax::TokenStream& out) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  from_text = bytes.empty() || static_cast<unsigned char>(bytes[0]) != 0xFF;
  if (!from_text) {
    out = decode_tokens(bytes.substr(1));
    return true;
  }
  auto lexed = syntax::lex_str(bytes, syntax::Span::from_index(1));
  if (!lexed) return false;
  out = std::move(*lexed);
  return true;
}

// Lexes printed tokens as they are. Not `lex_str`, which turns CRLF into LF as the compiler
// does with source text: the tokens' own texts are past that already, and a string literal
// that holds CR LF after a line-continuation backslash (lexed from CR CR LF) must not lose its
// CR a second time. The leading space keeps the text from starting with a byte-order mark or
// a shebang, which only the start of a file may have, while the tokens stay the same.
inline syntax::LexResult lex_printed(std::string_view text) {
  syntax::SourceFile file("printed.rs", " " + std::string(text), 1);
  return syntax::lex_file(file);
}

// Printing a node back gives text that lexes again (when the input was text).
inline void check_prints(const syntax::TokenStream& tokens) {
  std::string text = syntax::print(tokens);
  if (from_text && !lex_printed(text)) fail("printed tokens do not lex");
  (void)syntax::print_pretty(tokens);
}

}  // namespace morvane::fuzz
