// Interned text: a `Symbol` is a 32-bit index into a process-wide, append-only table.
//
// Identifiers and literals carry their text as a `Symbol`, so tokens stay a few bytes and are
// trivially copied, and equal texts compare as equal indices. Interned text is never freed:
// the engine lives as long as the compiler process that loads it, and the table grows only with
// distinct texts. The table is safe to use from several threads: interning takes a lock, and
// `text()` reads storage that never moves once written.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvane::syntax {

class Symbol {
 public:
  // The empty text.
  constexpr Symbol() = default;
  static Symbol intern(std::string_view text);

  std::string_view text() const;
  constexpr std::uint32_t index() const { return index_; }
  bool empty() const { return index_ == 0; }

  friend constexpr bool operator==(Symbol a, Symbol b) { return a.index_ == b.index_; }
  friend bool operator==(Symbol a, std::string_view b) { return a.text() == b; }

 private:
  explicit constexpr Symbol(std::uint32_t index) : index_(index) {}
  std::uint32_t index_ = 0;
};

static_assert(sizeof(Symbol) == 4);

}  // namespace morvane::syntax
