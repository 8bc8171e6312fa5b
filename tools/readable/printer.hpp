// Token streams back to text.
//
// `print` is exact: lexing its output gives the same tokens with the same spacing (a joint
// punct stays joint, an alone one alone), except that none-delimited groups, which have no text,
// are printed as their contents, and spacings that no text can express (a joint punct before
// something that is not a punct, other than `'` before a lifetime's name; a joint `/` before
// `/` or `*`, which would open a comment) come back alone. It separates tokens with single
// spaces.
//
// `print_pretty` is for people: it lays Rust out roughly as rustfmt would (brace bodies on their
// own indented lines, a line per statement, per field and per attribute, operators spaced,
// paths and calls tight). It is a reading aid, not a formatter: its output lexes back to the
// same tokens, but not always with the same spacing.
#pragma once

#include <ostream>
#include <string>

#include "syntax/token.hpp"

namespace morvane::syntax {

std::string print(const TokenStream& tokens);
std::string print_pretty(const TokenStream& tokens);
// The same text written to `out` a block of lines at a time, so that a long one is never held
// whole.
void print_pretty(std::ostream& out, const TokenStream& tokens);

}  // namespace morvane::syntax
