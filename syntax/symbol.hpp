// Interned text: a `Symbol` is a 32-bit index into a process-wide, append-only table.
//
// Identifiers and literals carry their text as a `Symbol`, so tokens stay a few bytes and are
// trivially copied, and equal texts compare as equal indices. Interned text is never freed:
// the engine lives as long as the compiler process that loads it, and the table grows only with
// distinct texts. The table is safe to use from several threads: interning takes a lock, and
// `text()` reads storage that never moves once written.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace morvane::syntax {

// The reserved words of the language (strict and reserved, 2018 edition and later), then `_`.
// They are the first texts of the table, at indices 1 to `kReservedWords.size()` in this
// order, so that telling a keyword from a name, which the parser does for every identifier it
// meets, is one comparison of the index.
inline constexpr std::array<std::string_view, 52> kReservedWords = {
    "as",    "break",  "const",    "continue", "crate",  "else", "enum",  "extern", "false",
    "fn",    "for",    "if",       "impl",     "in",     "let",  "loop",  "match",  "mod",
    "move",  "mut",    "pub",      "ref",      "return", "self", "Self",  "static", "struct",
    "super", "trait",  "true",     "type",     "unsafe", "use",  "where", "while",  "async",
    "await", "dyn",    "abstract", "become",   "box",    "do",   "final", "macro",  "override",
    "priv",  "typeof", "unsized",  "virtual",  "yield",  "try",  "_",
};

class Symbol {
 public:
  // The empty text.
  constexpr Symbol() = default;
  static Symbol intern(std::string_view text);

  std::string_view text() const;
  constexpr std::uint32_t index() const { return index_; }
  bool empty() const { return index_ == 0; }
  // One of `kReservedWords` (a keyword or `_`).
  constexpr bool is_reserved_word() const { return index_ - 1 < kReservedWords.size(); }
  // The symbol of a reserved word, found at compile time: `Symbol::reserved("where")`.
  static consteval Symbol reserved(std::string_view word) {
    for (std::size_t i = 0; i < kReservedWords.size(); ++i)
      if (kReservedWords[i] == word) return Symbol(static_cast<std::uint32_t>(i + 1));
    throw "not a reserved word";  // a compile error: consteval cannot throw
  }

  friend constexpr bool operator==(Symbol a, Symbol b) { return a.index_ == b.index_; }
  friend bool operator==(Symbol a, std::string_view b) { return a.text() == b; }

 private:
  explicit constexpr Symbol(std::uint32_t index) : index_(index) {}
  std::uint32_t index_ = 0;
};

static_assert(sizeof(Symbol) == 4);

}  // namespace morvane::syntax
