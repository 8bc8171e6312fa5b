// Interned text: a `Symbol` is a 32-bit index into a table of texts.
//
// Identifiers and literals carry their text as a `Symbol`, so tokens stay a few bytes and are
// trivially copied, and equal texts compare as equal indices. There are two tables:
//
// - The fixed table, shared by all threads and never freed: the keywords, the texts of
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
#include <optional>
#include <string_view>

namespace morvane::syntax {

// The editions of the language, as far as they change which words are keywords.
enum class Edition : std::uint8_t { Rust2015, Rust2018, Rust2021, Rust2024 };
// The edition the engine reads its own text in (the command-line tool's files, the library's
// templates): that of the lexer's reserved prefixes.
inline constexpr Edition kEdition = Edition::Rust2021;

// The words the language reserves, from `syntax/keywords.def` (which says what each class
// means), in its order.
enum class KeywordClass : std::uint8_t { Underscore, Path, Strict, Reserved, Weak };
struct Keyword {
  std::string_view text;
  KeywordClass kind;
  Edition since;
};
inline constexpr Keyword kKeywords[] = {
#define MORVANE_KEYWORD(text, kind, since) {text, KeywordClass::kind, Edition::since},
#include "syntax/keywords.def"
#undef MORVANE_KEYWORD
};

namespace keyword_table {
// Where each range of the list ends: `_` and the path keywords, the keywords of each edition,
// the weak keywords after them all.
consteval std::size_t no_raw_form_end() {
  std::size_t end = 0;
  while (end < std::size(kKeywords) && (kKeywords[end].kind == KeywordClass::Underscore ||
                                        kKeywords[end].kind == KeywordClass::Path))
    ++end;
  return end;
}
consteval std::size_t edition_end(Edition edition) {
  std::size_t end = 0;
  while (end < std::size(kKeywords) && kKeywords[end].kind != KeywordClass::Weak &&
         kKeywords[end].since <= edition)
    ++end;
  return end;
}
inline constexpr std::size_t kNoRawFormEnd = no_raw_form_end();
inline constexpr std::array<std::size_t, 4> kEditionEnd = {
    edition_end(Edition::Rust2015), edition_end(Edition::Rust2018), edition_end(Edition::Rust2021),
    edition_end(Edition::Rust2024)};
// The list is in the order these ranges need: `_` first, each range whole.
consteval bool in_order() {
  if (kKeywords[0].kind != KeywordClass::Underscore) return false;
  for (std::size_t i = 1; i < std::size(kKeywords); ++i) {
    const Keyword& k = kKeywords[i];
    if (k.kind == KeywordClass::Underscore) return false;
    bool no_raw_form = k.kind == KeywordClass::Path;
    if (no_raw_form != (i < kNoRawFormEnd)) return false;
    if (k.kind != KeywordClass::Weak && i >= kEditionEnd[static_cast<std::size_t>(k.since)])
      return false;
    if (k.kind == KeywordClass::Weak && i < kEditionEnd.back()) return false;
  }
  return true;
}
static_assert(in_order(), "syntax/keywords.def is not in the order its comment gives");
}  // namespace keyword_table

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
  // The keyword API. The words of `kKeywords` are the first texts of the table, at indices 1
  // to `size(kKeywords)` in its order, so that each test, which the parser makes for every
  // identifier it meets, is one comparison of the index.
  //
  // A keyword in `edition` (strict or reserved, the path keywords included): never an
  // identifier unless raw. Not `_`, nor a weak keyword.
  constexpr bool is_keyword(Edition edition = kEdition) const {
    return index_ - 2 < keyword_table::kEditionEnd[static_cast<std::size_t>(edition)] - 1;
  }
  // A keyword in `edition` or `_`: what no plain identifier is.
  constexpr bool is_reserved_word(Edition edition = kEdition) const {
    return index_ - 1 < keyword_table::kEditionEnd[static_cast<std::size_t>(edition)];
  }
  // `self`, `Self`, `super`, `crate`: the keywords that are path segments.
  constexpr bool is_path_keyword() const { return index_ - 2 < keyword_table::kNoRawFormEnd - 1; }
  // No raw form: `_` and the path keywords (`r#_`, `r#self` are errors).
  constexpr bool has_raw_form() const { return index_ - 1 >= keyword_table::kNoRawFormEnd; }
  constexpr bool is_weak_keyword() const {
    return index_ - 1 - keyword_table::kEditionEnd.back() <
           std::size(kKeywords) - keyword_table::kEditionEnd.back();
  }
  // Its entry of `kKeywords`, if it has one.
  constexpr const Keyword* as_keyword() const {
    return index_ - 1 < std::size(kKeywords) ? &kKeywords[index_ - 1] : nullptr;
  }
  // The symbol of a word of `kKeywords`, for code that holds a text rather than a symbol; none
  // for a word not in the list.
  static constexpr std::optional<Symbol> find_keyword(std::string_view word) {
    for (std::size_t i = 0; i < std::size(kKeywords); ++i)
      if (kKeywords[i].text == word) return Symbol(static_cast<std::uint32_t>(i + 1));
    return std::nullopt;
  }
  // The same found at compile time: `Symbol::keyword("where")`.
  static consteval Symbol keyword(std::string_view word) {
    if (std::optional<Symbol> symbol = find_keyword(word)) return *symbol;
    throw "not a keyword";  // a compile error: consteval cannot throw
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
