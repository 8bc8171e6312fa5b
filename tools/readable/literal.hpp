// Literals made from values, for the tests and the benchmarks: the engine itself makes only
// string literals (`Literal::string`) and takes every other literal from source. Outside the
// engine crate, which never calls them.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/token.hpp"

namespace morvane::syntax {

// A character literal of one Unicode scalar value, escaped as `char::escape_debug` does
// except that `"` is kept; a value that is not a scalar is a fatal stop.
Literal character_literal(char32_t value, Span span = Span::call_site());
// Integers: `7`, and `7u8` with a suffix such as "u8", "i64", "usize".
Literal unsuffixed_literal(std::int64_t value, Span span = Span::call_site());
Literal unsuffixed_literal(std::uint64_t value, Span span = Span::call_site());
Literal suffixed_literal(std::int64_t value, std::string_view suffix,
                         Span span = Span::call_site());
Literal suffixed_literal(std::uint64_t value, std::string_view suffix,
                         Span span = Span::call_site());

}  // namespace morvane::syntax
