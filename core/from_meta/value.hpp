// The built-in conversions: strings, booleans, characters, integers and floats read from an
// attribute argument, for the facade's `FromMeta` implementations of those Rust types.
//
// A value is the item's `value()`: the tokens after `key =`, or a bare item's own tokens, seen
// through the none-delimited groups in which `macro_rules!` passes fragments on. It converts
// when it is one literal of the wanted kind. A bare path converts to `true`, so a flag is
// written `#[attr(flag)]`. Integers and floats may be negated (`-1` is a negation, not a
// literal); a suffix must name the wanted type; a value the type cannot hold is an error.
// Integers are read into 128 bits and checked against the width asked for, so one routine
// serves every integer type.
//
// Every error points at the value (at the item itself when it has none) and says what was
// expected and what was found, numbers with the type's name:
//   expected integer literal for `u32`, found string literal
//   integer literal out of range for `u8`
//   expected integer literal for `u32`, found `-1`: `u32` cannot be negative
#pragma once

#include <string>
#include <string_view>

#include "core/from_meta/meta_item.hpp"
#include "diagnostics/diagnostic.hpp"

namespace morvane::core::from_meta {

// A Rust number type: `u8` is {false, 8, "u8"}; a float type is never signed-checked.
struct NumberType {
  bool is_signed = false;
  unsigned bits = 0;
  std::string_view name;
};

diagnostics::Result<std::string> string_value(const MetaItem& item);
diagnostics::Result<bool> bool_value(const MetaItem& item);
diagnostics::Result<char32_t> char_value(const MetaItem& item);
// The value as decimal text, which Rust's `str::parse` reads back exactly. `type.bits` is 8 to
// 128.
diagnostics::Result<std::string> integer_value(const MetaItem& item, NumberType type);
// The shortest decimal text that reads back as the value in the type (`type.bits` 32 or 64).
// A value too small for the type rounds to zero, as the compiler rounds the same literal; one
// too large for it is out of range.
diagnostics::Result<std::string> float_value(const MetaItem& item, NumberType type);
// The one literal of the value, of any kind, as written.
diagnostics::Result<syntax::Literal> literal_value(const MetaItem& item);
// Tokens as written, for splicing: the value of `key = value` (which must not be empty), or
// any other item printed back.
diagnostics::Result<syntax::TokenStream> tokens_value(const MetaItem& item);

}  // namespace morvane::core::from_meta
