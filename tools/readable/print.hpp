// Tokens written back as compact Rust text, for people to read (`morvane parse`, test
// messages): `Vec<&'a str>`, `T: Clone + 'a`, `[u8; N]`, `Fn(u8) -> u16`.
//
// The text lexes back to the same tokens, spacing aside. Between two tokens a space is written
// unless a rule glues them:
// - after a joint punctuation, a `::`, `.`, `<`, `#`, `?`, `$`, and after `&`, `*`, `-`, `!`
//   used as prefix operators (not after an operand: `&'a T`, `-1`, but `4 * 2`);
// - before `,` `;` `:` `.` `>`, and `?` after an operand (`x?`, but `T: ?Sized`);
// - between an identifier (not a lifetime's name) and a following `<`, `!`, parenthesis or
//   bracket group, between two groups, and between a closing `>` and a group (`f::<T>()`).
// Groups print their content between their delimiters without padding; a brace group keeps
// one space inside (`{ x }`, `{}`). The rules serve reading, not formatting: their output is
// stable, and that is all the tool's format relies on.
#pragma once

#include <string>

#include "syntax/token.hpp"

namespace morvane::syntax {

std::string to_rust_text(const TokenStream& tokens);

}  // namespace morvane::syntax
