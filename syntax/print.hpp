// Tokens written back as compact Rust text, for people to read (`morvane parse`, test
// messages): `Vec<&'a str>`, `T: Clone + 'a`, `[u8; N]`, `Fn(u8) -> u16`.
//
// The text lexes back to the same tokens, spacing aside. Between two tokens a space is written
// unless the first is a joint punctuation or one of the rules below glues them: no space
// before `,` `;` `:` `.` `?` `>`, nor after `.` `<` `#` `&` `*` `!` `?` `$` `-` or a `::`; none
// between an identifier and a following `<`, `!` or parenthesis/bracket group, nor between `!` or
// `#` and a group. Groups print their content between their delimiters without padding
// (`{ ... }` keeps one space inside). The rules are heuristics for readability, not a
// formatter: binary operators such as `a - b` come out as `a -b`.
#pragma once

#include <string>

#include "syntax/token.hpp"

namespace morvane::syntax {

std::string to_rust_text(const TokenStream& tokens);

}  // namespace morvane::syntax
