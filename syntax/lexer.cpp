// The lexer: one pass over UTF-8 text, producing token trees with an explicit stack of open
// groups (so nesting depth costs heap, never native stack).
//
// It follows the compiler's tokenizer rule for rule, because a derive must see exactly the
// tokens rustc would hand it: which characters glue into one literal, when a punct is joint,
// how a doc comment becomes an attribute, which escapes are errors. The text is validated
// as UTF-8 once up front, so the scanners below may decode without checks; every read past the
// end goes through `at()`, which answers 0 there. ASCII takes fast paths; Unicode tables
// and NFC are consulted only for non-ASCII identifiers.
#include "syntax/lexer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "syntax/unicode/unicode.hpp"

namespace morvane::syntax {
namespace {

namespace uc = unicode;

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(unsigned char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr int hex_value(unsigned char c) {
  return is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

std::size_t utf8_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Which quoted literal is being checked; it decides which characters and escapes are allowed.
enum class Mode { Char, Byte, Str, ByteStr, CStr };

bool is_byte_mode(Mode m) { return m == Mode::Byte || m == Mode::ByteStr; }

// A character shown inside an error message, as the compiler shows it: printable ASCII as
// itself, anything else as its `escape_default` form (`\t`, `\u{20ac}`).
std::string show_char(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
  switch (c) {
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    default:
      break;
  }
  std::string out;
  uc::append_unicode_escape(out, c);
  return out;
}

class Lexer {
 public:
  Lexer(std::string_view text, std::uint32_t base, Span fixed)
      : s_(text), n_(text.size()), base_(base), fixed_(fixed) {}
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Lexes from `start`; on failure `error_offset()` and `error_message()` tell why.
  std::optional<TokenStream> run(std::size_t start);

  std::size_t error_offset() const { return error_offset_; }
  std::string& error_message() { return error_message_; }

 private:
  // An open group: its trees are `scratch_[first..]` until it closes.
  struct Frame {
    std::size_t first;
    Delimiter delimiter;
    char open;
    std::size_t offset;
  };

  unsigned char at(std::size_t i) const { return i < n_ ? static_cast<unsigned char>(s_[i]) : 0; }
  Span span(std::size_t offset) const {
    return base_ ? Span::from_index(base_ + static_cast<std::uint32_t>(offset)) : fixed_;
  }
  bool fail(std::size_t offset, std::string message) {
    error_offset_ = offset;
    error_message_ = std::move(message);
    return false;
  }
  template <class Tree>
  void push(Tree&& tree) {
    scratch_.emplace_back(std::forward<Tree>(tree));
  }
  // Moves the trees from `first` on out of the scratch into a stream of their own.
  TokenStream take(std::size_t first) { return TokenStream::take_tail(scratch_, first); }
  Symbol intern(std::string_view text);

  bool ident_start_at(std::size_t i) const;
  std::size_t ident_end(std::size_t i, bool& ascii) const;
  Symbol ident_symbol(std::size_t begin, std::size_t end, bool ascii);
  bool joint_after(std::size_t i) const;

  bool lex_ident(std::size_t& i);
  bool lex_raw_ident(std::size_t& i);
  bool lex_quote(std::size_t& i);
  bool lex_char(std::size_t& i, std::size_t begin, std::size_t body, Mode mode);
  bool lex_string(std::size_t& i, std::size_t begin, std::size_t body, Mode mode);
  bool lex_raw_string(std::size_t& i, std::size_t begin, std::size_t hashes, Mode mode);
  bool lex_number(std::size_t& i);
  bool lex_line_comment(std::size_t& i);
  bool lex_block_comment(std::size_t& i);
  bool finish_literal(std::size_t& i, std::size_t begin, std::size_t end);
  bool open(std::size_t& i, Delimiter delimiter);
  bool close(std::size_t& i, Delimiter delimiter);
  void push_doc(std::size_t begin, std::string_view text, bool inner);

  bool check_escape(std::size_t& i, std::size_t end, Mode mode);
  bool check_quoted(std::size_t begin, std::size_t end, Mode mode);
  bool check_char_body(std::size_t begin, std::size_t end, Mode mode);

  std::string_view s_;
  std::size_t n_;
  std::uint32_t base_;
  Span fixed_;
  std::vector<Frame> stack_;
  // Every tree of every open group, innermost last: a closed group takes its trees out in one
  // exactly sized stream, so trees are moved once and streams never grow piecemeal.
  std::vector<TokenTree> scratch_;
  std::size_t error_offset_ = 0;
  std::string error_message_;
};

bool Lexer::ident_start_at(std::size_t i) const {
  unsigned char c = at(i);
  if (c < 0x80) return is_ascii_ident_start(c);
  std::size_t j = i;
  return uc::is_xid_start(uc::decode(s_, j));
}

// The end of the identifier characters from `i`; clears `ascii` on a non-ASCII one.
std::size_t Lexer::ident_end(std::size_t i, bool& ascii) const {
  while (i < n_) {
    unsigned char c = at(i);
    if (c < 0x80) {
      if (!is_ascii_ident_continue(c)) break;
      ++i;
      continue;
    }
    std::size_t j = i;
    if (!uc::is_xid_continue(uc::decode(s_, j))) break;
    ascii = false;
    i = j;
  }
  return i;
}

Symbol Lexer::ident_symbol(std::size_t begin, std::size_t end, bool ascii) {
  std::string_view text = s_.substr(begin, end - begin);
  return ascii ? intern(text) : Symbol::intern(uc::nfc(text));
}

Symbol Lexer::intern(std::string_view text) { return Symbol::intern(text); }

// A punct is joint exactly when the next character is one too; a comment in between (and
// `'`, which always starts a lifetime or a character) leaves it alone.
bool Lexer::joint_after(std::size_t i) const {
  unsigned char c = at(i);
  if (!is_punct_char(c)) return false;
  return !(c == '/' && (at(i + 1) == '/' || at(i + 1) == '*'));
}

std::optional<TokenStream> Lexer::run(std::size_t i) {
  stack_.push_back({0, Delimiter::None, 0, 0});
  while (i < n_) {
    unsigned char c = at(i);
    bool ok = true;
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case '\v':
      case '\f':
        ++i;
        while (i < n_ && (s_[i] == ' ' || s_[i] == '\n')) ++i;  // indentation runs
        continue;
      case '/':
        if (at(i + 1) == '/') {
          ok = lex_line_comment(i);
        } else if (at(i + 1) == '*') {
          ok = lex_block_comment(i);
        } else {
          push(Punct('/', joint_after(i + 1) ? Spacing::Joint : Spacing::Alone, span(i)));
          ++i;
        }
        break;
      case 'r':
        if (at(i + 1) == '#' && ident_start_at(i + 2)) {
          ok = lex_raw_ident(i);
        } else if (at(i + 1) == '#' || at(i + 1) == '"') {
          ok = lex_raw_string(i, i, i + 1, Mode::Str);
        } else {
          ok = lex_ident(i);
        }
        break;
      case 'b':
        if (at(i + 1) == '\'') {
          ok = lex_char(i, i, i + 2, Mode::Byte);
        } else if (at(i + 1) == '"') {
          ok = lex_string(i, i, i + 2, Mode::ByteStr);
        } else if (at(i + 1) == 'r' && (at(i + 2) == '"' || at(i + 2) == '#')) {
          ok = lex_raw_string(i, i, i + 2, Mode::ByteStr);
        } else {
          ok = lex_ident(i);
        }
        break;
      case 'c':
        if (at(i + 1) == '"') {
          ok = lex_string(i, i, i + 2, Mode::CStr);
        } else if (at(i + 1) == 'r' && (at(i + 2) == '"' || at(i + 2) == '#')) {
          ok = lex_raw_string(i, i, i + 2, Mode::CStr);
        } else {
          ok = lex_ident(i);
        }
        break;
      case '\'':
        ok = lex_quote(i);
        break;
      case '"':
        ok = lex_string(i, i, i + 1, Mode::Str);
        break;
      case '(':
        ok = open(i, Delimiter::Parenthesis);
        break;
      case '[':
        ok = open(i, Delimiter::Bracket);
        break;
      case '{':
        ok = open(i, Delimiter::Brace);
        break;
      case ')':
        ok = close(i, Delimiter::Parenthesis);
        break;
      case ']':
        ok = close(i, Delimiter::Bracket);
        break;
      case '}':
        ok = close(i, Delimiter::Brace);
        break;
      default:
        if (is_ascii_ident_start(c)) {
          ok = lex_ident(i);
        } else if (is_digit(c)) {
          ok = lex_number(i);
        } else if (is_punct_char(c)) {
          push(Punct(static_cast<char>(c), joint_after(i + 1) ? Spacing::Joint : Spacing::Alone,
                     span(i)));
          ++i;
        } else if (c >= 0x80) {
          std::size_t j = i;
          char32_t ch = uc::decode(s_, j);
          if (uc::is_rust_whitespace(ch)) {
            i = j;
          } else if (uc::is_xid_start(ch)) {
            ok = lex_ident(i);
          } else {
            ok = fail(i, "unknown start of token: " + show_char(ch));
          }
        } else {
          ok = fail(i, "unknown start of token: " + show_char(c));
        }
        break;
    }
    if (!ok) return std::nullopt;
  }
  if (stack_.size() > 1) {
    const Frame& top = stack_.back();
    fail(top.offset, std::string("unclosed delimiter: `") + top.open + "`");
    return std::nullopt;
  }
  return take(0);
}

bool Lexer::open(std::size_t& i, Delimiter delimiter) {
  stack_.push_back({scratch_.size(), delimiter, static_cast<char>(s_[i]), i});
  ++i;
  return true;
}

bool Lexer::close(std::size_t& i, Delimiter delimiter) {
  if (stack_.size() == 1)
    return fail(i, std::string("unexpected closing delimiter: `") + s_[i] + "`");
  if (stack_.back().delimiter != delimiter)
    return fail(i, std::string("mismatched closing delimiter: `") + s_[i] +
                       "`, the group opened with `" + stack_.back().open + "`");
  Frame frame = stack_.back();
  stack_.pop_back();
  Span open = span(frame.offset);
  push(Group(delimiter, take(frame.first), open, open, span(i)));
  ++i;
  return true;
}

bool Lexer::lex_ident(std::size_t& i) {
  std::size_t begin = i;
  bool ascii = true;
  std::size_t j = begin + utf8_length(at(begin));
  if (at(begin) >= 0x80) ascii = false;
  std::size_t end = ident_end(j, ascii);
  // Since the 2021 edition an identifier directly followed by `#`, `"` or `'` is a reserved
  // prefix, not two tokens.
  unsigned char next = at(end);
  if (next == '#' || next == '"' || next == '\'')
    return fail(begin, "prefix `" + std::string(s_.substr(begin, end - begin)) + "` is unknown");
  push(Ident(ident_symbol(begin, end, ascii), span(begin)));
  i = end;
  return true;
}

bool Lexer::lex_raw_ident(std::size_t& i) {
  std::size_t begin = i;
  bool ascii = at(begin + 2) < 0x80;
  std::size_t end = ident_end(begin + 2 + utf8_length(at(begin + 2)), ascii);
  Symbol name = ident_symbol(begin + 2, end, ascii);
  if (!name.has_raw_form())
    return fail(begin, "`" + std::string(name.text()) + "` cannot be a raw identifier");
  push(Ident(name, span(begin), true));
  i = end;
  return true;
}

// `'` starts a lifetime, a label or a character literal.
bool Lexer::lex_quote(std::size_t& i) {
  std::size_t begin = i;
  if (begin + 1 >= n_) return fail(begin, "unterminated character literal");
  std::size_t after_first = begin + 1 + utf8_length(at(begin + 1));
  bool can_be_lifetime =
      at(after_first) != '\'' && (ident_start_at(begin + 1) || is_digit(at(begin + 1)));
  if (!can_be_lifetime) return lex_char(i, begin, begin + 1, Mode::Char);

  Span sp = span(begin);
  if (at(begin + 1) == 'r' && at(begin + 2) == '#' && ident_start_at(begin + 3)) {
    bool ascii = at(begin + 3) < 0x80;
    std::size_t end = ident_end(begin + 3 + utf8_length(at(begin + 3)), ascii);
    if (at(end) == '\'') return lex_char(i, begin, begin + 1, Mode::Char);  // `'r#a'`
    Symbol name = ident_symbol(begin + 3, end, ascii);
    if (!name.has_raw_form())
      return fail(begin, "`" + std::string(name.text()) + "` cannot be a raw lifetime");
    push(Punct('\'', Spacing::Joint, sp));
    push(Ident(name, sp, true));
    i = end;
    return true;
  }

  bool starts_with_number = is_digit(at(begin + 1));
  bool ascii = at(begin + 1) < 0x80;
  std::size_t end = ident_end(after_first, ascii);
  if (at(end) == '\'') return lex_char(i, begin, begin + 1, Mode::Char);  // `'ab'`: reported there
  if (at(end) == '#' && !starts_with_number)
    return fail(begin, "prefix `" + std::string(s_.substr(begin, end - begin)) + "` is unknown");
  if (starts_with_number) return fail(begin, "lifetimes cannot start with a number");
  push(Punct('\'', Spacing::Joint, sp));
  push(Ident(ident_symbol(begin + 1, end, ascii), sp));
  i = end;
  return true;
}

// A character or byte literal whose body starts at `body` (after the quote).
bool Lexer::lex_char(std::size_t& i, std::size_t begin, std::size_t body, Mode mode) {
  const char* unterminated =
      mode == Mode::Byte ? "unterminated byte constant" : "unterminated character literal";
  std::size_t j = body;
  bool terminated = false;
  // The compiler's rule for where a quoted character ends, including its recovery stops
  // (a `/` or a line end means the quote was never closed).
  if (j < n_ && at(j) != '\\' && at(j + utf8_length(at(j))) == '\'') {
    j += utf8_length(at(j)) + 1;
    terminated = true;
  } else {
    while (j < n_) {
      unsigned char c = at(j);
      if (c == '\'') {
        ++j;
        terminated = true;
        break;
      }
      if (c == '/') break;
      if (c == '\n' && at(j + 1) != '\'') break;
      if (c == '\\') {
        ++j;
        if (j >= n_) break;
      }
      j += utf8_length(at(j));
    }
  }
  if (!terminated) return fail(begin, unterminated);
  if (!check_char_body(body, j - 1, mode)) return false;
  return finish_literal(i, begin, j);
}

bool Lexer::lex_string(std::size_t& i, std::size_t begin, std::size_t body, Mode mode) {
  std::size_t j = body;
  while (true) {
    std::size_t k = s_.find_first_of("\"\\", j);
    if (k == std::string_view::npos) {
      const char* what = mode == Mode::ByteStr ? "unterminated double quote byte string"
                         : mode == Mode::CStr  ? "unterminated C string"
                                               : "unterminated double quote string";
      return fail(begin, what);
    }
    if (s_[k] == '"') {
      j = k + 1;
      break;
    }
    j = k + ((at(k + 1) == '\\' || at(k + 1) == '"') ? 2 : 1);
  }
  if (!check_quoted(body, j - 1, mode)) return false;
  return finish_literal(i, begin, j);
}

// A raw string: `hashes` is the offset just after the `r`.
bool Lexer::lex_raw_string(std::size_t& i, std::size_t begin, std::size_t hashes, Mode mode) {
  std::size_t j = hashes;
  while (at(j) == '#') ++j;
  std::size_t count = j - hashes;
  if (at(j) != '"') {
    if (j >= n_) return fail(begin, "unterminated raw string");
    std::size_t k = j;
    return fail(begin, "found invalid character; only `#` is allowed in raw string delimitation: " +
                           show_char(uc::decode(s_, k)));
  }
  std::size_t body = j + 1;
  std::size_t end = std::string_view::npos;
  for (std::size_t k = body;; ++k) {
    k = s_.find('"', k);
    if (k == std::string_view::npos) break;
    std::size_t h = 0;
    while (h < count && at(k + 1 + h) == '#') ++h;
    if (h == count) {
      end = k;
      break;
    }
  }
  if (end == std::string_view::npos) return fail(begin, "unterminated raw string");
  if (count > 255)
    return fail(begin,
                "too many `#` symbols: raw strings may be delimited by up to 255 `#` characters");
  for (std::size_t k = body; k < end; ++k) {
    unsigned char c = at(k);
    if (c == '\r') return fail(k, "bare CR not allowed in raw string");
    if (mode == Mode::ByteStr && c >= 0x80)
      return fail(k, "non-ASCII character in raw byte string literal");
    if (mode == Mode::CStr && c == 0)
      return fail(k, "null characters in C string literals are not supported");
  }
  return finish_literal(i, begin, end + 1 + count);
}

// Takes a literal suffix (any identifier) after [begin, end) and pushes the literal.
bool Lexer::finish_literal(std::size_t& i, std::size_t begin, std::size_t end) {
  if (ident_start_at(end)) {
    std::size_t suffix = end;
    bool ascii = true;
    end = ident_end(end + utf8_length(at(end)), ascii);
    if (end - suffix == 1 && s_[suffix] == '_')
      return fail(suffix, "underscore literal suffix is not allowed");
  }
  push(Literal::from_source(intern(s_.substr(begin, end - begin)), span(begin)));
  i = end;
  return true;
}

bool Lexer::lex_number(std::size_t& i) {
  std::size_t begin = i;
  std::size_t j = begin + 1;
  int base = 10;
  auto eat_digits = [&](bool hex) {
    bool any = false;
    while (true) {
      unsigned char c = at(j);
      if (c == '_') {
        ++j;
      } else if (hex ? is_hex_digit(c) : is_digit(c)) {
        any = true;
        ++j;
      } else {
        return any;
      }
    }
  };
  bool maybe_float = true;
  if (s_[begin] == '0') {
    unsigned char c = at(j);
    if (c == 'b' || c == 'o' || c == 'x') {
      base = c == 'b' ? 2 : c == 'o' ? 8 : 16;
      ++j;
      if (!eat_digits(base == 16)) return fail(begin, "no valid digits found for number");
    } else if (is_digit(c) || c == '_') {
      eat_digits(false);
    } else if (c != '.' && c != 'e' && c != 'E') {
      maybe_float = false;
    }
  } else {
    eat_digits(false);
  }

  bool is_float = false, empty_exponent = false;
  auto eat_exponent = [&] {
    ++j;  // the `e`
    if (at(j) == '+' || at(j) == '-') ++j;
    empty_exponent = !eat_digits(false);
  };
  if (maybe_float) {
    if (at(j) == '.' && at(j + 1) != '.' && !ident_start_at(j + 1)) {
      ++j;
      is_float = true;
      if (is_digit(at(j))) {
        eat_digits(false);
        if (at(j) == 'e' || at(j) == 'E') eat_exponent();
      }
    } else if (at(j) == 'e' || at(j) == 'E') {
      is_float = true;
      eat_exponent();
    }
  }

  if (is_float) {
    if (empty_exponent) return fail(begin, "expected at least one digit in exponent");
    if (base != 10)
      return fail(begin, std::string(base == 2   ? "binary"
                                     : base == 8 ? "octal"
                                                 : "hexadecimal") +
                             " float literal is not supported");
  } else if (base == 2 || base == 8) {
    for (std::size_t k = begin + 2; k < j; ++k) {
      unsigned char c = at(k);
      if (c != '_' && c - '0' >= base)
        return fail(k, "invalid digit for a base " + std::to_string(base) + " literal");
    }
  }
  return finish_literal(i, begin, j);
}

bool Lexer::lex_line_comment(std::size_t& i) {
  std::size_t begin = i;
  std::size_t end = s_.find('\n', begin + 2);
  if (end == std::string_view::npos) end = n_;
  unsigned char third = at(begin + 2);
  bool inner = third == '!';
  bool outer = third == '/' && at(begin + 3) != '/';
  if (inner || outer) {
    std::string_view text = s_.substr(begin + 3, end - (begin + 3));
    if (std::size_t cr = text.find('\r'); cr != std::string_view::npos)
      return fail(begin + 3 + cr, "bare CR not allowed in doc-comment");
    push_doc(begin, text, inner);
  }
  i = end;
  return true;
}

bool Lexer::lex_block_comment(std::size_t& i) {
  std::size_t begin = i;
  bool inner = at(begin + 2) == '!';
  bool outer = at(begin + 2) == '*' && at(begin + 3) != '*' && at(begin + 3) != '/';
  std::size_t j = begin + 2;
  std::size_t depth = 1;
  while (depth > 0) {
    j = s_.find_first_of("/*", j);
    if (j == std::string_view::npos) {
      return fail(begin,
                  inner || outer ? "unterminated block doc-comment" : "unterminated block comment");
    }
    if (s_[j] == '/' && at(j + 1) == '*') {
      ++depth;
      j += 2;
    } else if (s_[j] == '*' && at(j + 1) == '/') {
      --depth;
      j += 2;
    } else {
      ++j;
    }
  }
  if (inner || outer) {
    std::string_view text = s_.substr(begin + 3, j - 2 - (begin + 3));
    if (std::size_t cr = text.find('\r'); cr != std::string_view::npos)
      return fail(begin + 3 + cr, "bare CR not allowed in block doc-comment");
    push_doc(begin, text, inner);
  }
  i = j;
  return true;
}

// A doc comment reaches a macro as `#[doc = "..."]` (`#![doc = "..."]` for an inner one),
// every token at the comment's start, the text escaped character by character as
// `char::escape_debug` does.
void Lexer::push_doc(std::size_t begin, std::string_view text, bool inner) {
  static const Symbol doc = Symbol::intern_fixed("doc");
  Span sp = span(begin);
  std::string literal;
  literal.reserve(text.size() + 2);
  literal += '"';
  for (std::size_t k = 0; k < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\'' && c != '\\') {
      literal += static_cast<char>(c);
      ++k;
      continue;
    }
    uc::append_escape_debug(literal, uc::decode(text, k), {});
  }
  literal += '"';
  push(Punct('#', Spacing::Alone, sp));
  if (inner) push(Punct('!', Spacing::Alone, sp));
  TokenStream body{Ident(doc, sp), Punct('=', Spacing::Alone, sp),
                   Literal::from_source(literal, sp)};
  push(Group(Delimiter::Bracket, std::move(body), sp, sp, sp));
}

// One escape at `i` (the backslash) inside a quoted literal whose body ends at `end`.
bool Lexer::check_escape(std::size_t& i, std::size_t end, Mode mode) {
  std::size_t start = i;
  std::size_t j = i + 1;
  if (j >= end) return fail(start, "character literal ends in a lone backslash");
  unsigned char c = at(j);
  switch (c) {
    case 'n':
    case 'r':
    case 't':
    case '\\':
    case '\'':
    case '"':
      i = j + 1;
      return true;
    case '0':
      if (mode == Mode::CStr)
        return fail(start, "null characters in C string literals are not supported");
      i = j + 1;
      return true;
    case '\n':
      if (mode == Mode::Char || mode == Mode::Byte) break;
      // A line continuation: the newline and the whitespace after it are skipped.
      ++j;
      while (j < end && (at(j) == ' ' || at(j) == '\t' || at(j) == '\n' || at(j) == '\r')) ++j;
      i = j;
      return true;
    case 'x': {
      if (j + 1 >= end) return fail(start, "numeric character escape is too short");
      unsigned char hi = at(j + 1);
      if (!is_hex_digit(hi))
        return fail(j + 1, "invalid character in numeric character escape: " + show_char(hi));
      if (j + 2 >= end) return fail(start, "numeric character escape is too short");
      unsigned char lo = at(j + 2);
      if (!is_hex_digit(lo))
        return fail(j + 2, "invalid character in numeric character escape: " + show_char(lo));
      int value = hex_value(hi) * 16 + hex_value(lo);
      if (value > 0x7F && mode != Mode::Byte && mode != Mode::ByteStr && mode != Mode::CStr)
        return fail(start, "out of range hex escape");
      if (value == 0 && mode == Mode::CStr)
        return fail(start, "null characters in C string literals are not supported");
      i = j + 3;
      return true;
    }
    case 'u': {
      ++j;
      if (j >= end || at(j) != '{') return fail(start, "incorrect unicode escape sequence");
      ++j;
      if (j >= end) return fail(start, "unterminated unicode escape");
      if (at(j) == '_') return fail(j, "invalid start of unicode escape: `_`");
      if (at(j) == '}') return fail(start, "empty unicode escape");
      std::uint32_t value = 0;
      int digits = 0;
      while (true) {
        if (j >= end) return fail(start, "unterminated unicode escape");
        unsigned char d = at(j);
        if (d == '}') break;
        if (d != '_') {
          if (!is_hex_digit(d)) {
            std::size_t k = j;
            return fail(j, "invalid character in unicode escape: " + show_char(uc::decode(s_, k)));
          }
          if (++digits <= 6) value = value * 16 + hex_value(d);
        }
        ++j;
      }
      if (digits > 6) return fail(start, "overlong unicode escape");
      if (is_byte_mode(mode)) {
        return fail(start, mode == Mode::Byte ? "unicode escape in byte literal"
                                              : "unicode escape in byte string");
      }
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return fail(start, "invalid unicode character escape");
      if (value == 0 && mode == Mode::CStr)
        return fail(start, "null characters in C string literals are not supported");
      i = j + 1;
      return true;
    }
    default:
      break;
  }
  std::size_t k = j;
  return fail(j, "unknown character escape: `" + show_char(uc::decode(s_, k)) + "`");
}

// The body [begin, end) of a string, byte string or C string.
bool Lexer::check_quoted(std::size_t begin, std::size_t end, Mode mode) {
  for (std::size_t k = begin; k < end;) {
    unsigned char c = at(k);
    if (c == '\\') {
      if (!check_escape(k, end, mode)) return false;
      continue;
    }
    if (c == '\r') return fail(k, "bare CR not allowed in string, use `\\r` instead");
    if (c >= 0x80 && mode == Mode::ByteStr)
      return fail(k, "non-ASCII character in byte string literal");
    if (c == 0 && mode == Mode::CStr)
      return fail(k, "null characters in C string literals are not supported");
    ++k;
  }
  return true;
}

// The body [begin, end) of a character or byte literal: exactly one character or escape.
bool Lexer::check_char_body(std::size_t begin, std::size_t end, Mode mode) {
  bool byte = mode == Mode::Byte;
  if (begin == end) return fail(begin - 1, byte ? "empty byte literal" : "empty character literal");
  std::size_t k = begin;
  unsigned char c = at(k);
  if (c == '\\') {
    if (!check_escape(k, end, mode)) return false;
  } else if (c == '\n' || c == '\t' || c == '\'' || c == '\r') {
    const char* shown = c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : "'";
    return fail(
        k, std::string(byte ? "byte" : "character") + " constant must be escaped: `" + shown + "`");
  } else if (c >= 0x80 && byte) {
    return fail(k, "non-ASCII character in byte literal");
  } else {
    k += utf8_length(c);
  }
  if (k != end)
    return fail(begin - 1, byte ? "byte literal may only contain one byte"
                                : "character literal may only contain one codepoint");
  return true;
}

// Line and column (from 1, the column in characters) of a byte offset.
void locate(std::string_view text, std::size_t offset, std::uint32_t& line, std::uint32_t& column) {
  line = 1;
  column = 1;
  for (std::size_t k = 0; k < offset && k < text.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
}

// Where the tokens of `s` start when the text from `start` opens with a shebang line
// (`#!/usr/bin/env run-cargo-script`): past that line, up to its newline. The compiler's rule,
// for files and for parsed strings alike: a `#!` at the very start is a shebang unless the
// first thing after it, past whitespace and comments that are not doc comments, is `[`, which
// makes it an inner attribute (`#![allow(x)]`, `#! [..]`, `#!/* c */[..]`). An unterminated
// comment and a doc comment end the search, so the line is then a shebang. The text is valid
// UTF-8.
std::size_t after_shebang(std::string_view s, std::size_t start) {
  if (s.substr(start, 2) != "#!") return start;
  const std::size_t n = s.size();
  const auto at = [&](std::size_t i) { return i < n ? s[i] : '\0'; };
  std::size_t i = start + 2;
  while (i < n) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) {
      std::size_t j = i;
      if (!uc::is_rust_whitespace(uc::decode(s, j))) break;
      i = j;
    } else if (uc::is_rust_whitespace(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (s[i] == '/' && at(i + 1) == '/') {
      // `//!` and `///` (not `////`) are doc comments.
      if (at(i + 2) == '!' || (at(i + 2) == '/' && at(i + 3) != '/')) break;
      i = std::min(s.find('\n', i), n);
    } else if (s[i] == '/' && at(i + 1) == '*') {
      // `/*!` and `/**` (not `/**/` or `/***`) are doc comments.
      if (at(i + 2) == '!' || (at(i + 2) == '*' && at(i + 3) != '*' && at(i + 3) != '/')) break;
      std::size_t depth = 1;
      i += 2;
      while (i < n && depth > 0) {
        if (s[i] == '/' && at(i + 1) == '*') {
          ++depth;
          i += 2;
        } else if (s[i] == '*' && at(i + 1) == '/') {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      }
    } else {
      break;
    }
  }
  if (at(i) == '[') return start;
  return std::min(s.find('\n', start), n);
}

// `base` 0: every token at `fixed`.
LexResult lex_text(std::string_view text, std::uint32_t base, Span fixed) {
  // A file's byte-order mark never reaches here: the source map drops it.
  std::size_t start = 0;
  auto make_error = [&](std::size_t offset, std::string message) {
    LexError error{std::move(message),
                   base ? Span::from_index(base + static_cast<std::uint32_t>(offset)) : fixed, 0,
                   0};
    locate(text, offset, error.line, error.column);
    return unexpected(std::move(error));
  };
  if (std::size_t valid = unicode::valid_utf8_prefix(text); valid != text.size())
    return make_error(valid, "invalid UTF-8 in source text");
  start = after_shebang(text, start);
  Lexer lexer(text, base, fixed);
  std::optional<TokenStream> tokens = lexer.run(start);
  if (!tokens) return make_error(lexer.error_offset(), std::move(lexer.error_message()));
  return std::move(*tokens);
}

}  // namespace

LexResult lex_at(std::string_view text, std::uint32_t base) {
  return lex_text(text, base, Span::call_site());
}

LexResult lex_str(std::string_view text, Span span) {
  if (text.find('\r') == std::string_view::npos) return lex_text(text, 0, span);
  std::string normalized;
  normalized.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    normalized += text[k];
  }
  return lex_text(normalized, 0, span);
}

}  // namespace morvane::syntax
