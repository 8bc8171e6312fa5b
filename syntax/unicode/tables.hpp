// The generated Unicode tables (tables.cpp, written by gen_tables.py): sorted, disjoint
// ranges and sorted maps, searched by binary search in unicode.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane::syntax::unicode::tables {

struct Range {
  char32_t lo, hi;
};
struct CombiningClass {
  char32_t c;
  std::uint8_t cls;
};
struct Decomposition {
  char32_t c;
  std::uint16_t start, size;  // into decomposition_chars
};
struct Composition {
  char32_t first, second, composed;
};

extern const Range xid_start[];
extern const std::size_t xid_start_size;
extern const Range xid_continue[];
extern const std::size_t xid_continue_size;
extern const Range grapheme_extend[];
extern const std::size_t grapheme_extend_size;
extern const Range printable[];
extern const std::size_t printable_size;
extern const CombiningClass combining_class[];
extern const std::size_t combining_class_size;
extern const Decomposition decomposition[];
extern const std::size_t decomposition_size;
extern const char32_t decomposition_chars[];
extern const Composition composition[];
extern const std::size_t composition_size;

}  // namespace morvane::syntax::unicode::tables
