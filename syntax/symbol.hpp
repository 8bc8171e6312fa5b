// Interned text: a `Symbol` is a 32-bit index into a table of texts.
//
// Identifiers and literals carry their text as a `Symbol`, so tokens stay a few bytes and are
// trivially copied, and equal texts compare as equal indices. There are two tables:
//
// - The fixed table, shared by all threads and never freed: the reserved words, the texts of
//   the library's own templates and names, and whatever is interned while no `Symbol::Scope`
//   is open (the command-line tool's source files, tests). It grows only with distinct texts.
// - A derive's table, one per thread while a `Symbol::Scope` is open on it: everything else
//   a derive interns (the item's names, its doc strings and literals, the texts it writes).
//   It is freed when the thread's last scope closes, so a process that keeps the engine
//   loaded for many derives (an IDE's macro server) holds none of their texts afterwards.
//
// A text has one symbol: a derive's table takes only texts the fixed table lacks, and
// remembers the fixed table's answers, so each text costs the fixed table's lock once a derive.
// One exception: a text the fixed table gains while a derive's table already holds it (a
// template of the library lexed for the first time in the middle of a derive, or a text that
// another thread interns outside any scope) has a second symbol for the rest of that derive.
// The library never relies on its own tokens and an item's comparing equal by symbol (the
// fast paths that compare with a cached name fall back to the full read).
// A symbol of a derive's table is valid only on its thread and until its table is freed:
// reading it after that is a fatal stop, never a wrong text.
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
  // Interns into the fixed table whatever scope is open: for a text the library keeps for
  // good, such as a name cached in a static.
  static Symbol intern_fixed(std::string_view text);

  // Opens a derive's table on this thread, or joins the one open: what is interned until the
  // last scope of the thread closes is freed then. Scopes nest. A
  // symbol made inside must not be read after that, so a scope encloses everything that reads
  // the tokens of its derive, the writing of its output included.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // While one is alive on a thread, the thread interns into the fixed table even inside a
  // scope: around the first use of a template or a static made of tokens, which live as long
  // as the process.
  class Fixed {
   public:
    Fixed();
    ~Fixed();
    Fixed(const Fixed&) = delete;
    Fixed& operator=(const Fixed&) = delete;
  };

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

  // How many texts this thread's derive table holds (0 when none is open): for tests.
  static std::size_t derive_table_size();

  friend constexpr bool operator==(Symbol a, Symbol b) { return a.index_ == b.index_; }
  friend bool operator==(Symbol a, std::string_view b) { return a.text() == b; }

 private:
  explicit constexpr Symbol(std::uint32_t index) : index_(index) {}
  std::uint32_t index_ = 0;
};

static_assert(sizeof(Symbol) == 4);

}  // namespace morvane::syntax
