// The token listing of `morvane lex`: one line per token, `LINE:COL KIND TEXT`.
//
// KIND is `ident`, `punct` (TEXT then ` joint` or ` alone`), `literal`, `open` or `close`
// (TEXT the delimiter, `∅` for a none-delimited group); a group's `open` and `close` lines
// carry the positions of its two delimiters. Where a position is printed is a hook, so that
// other listings (tokens of an expansion) can show spans that are not in the source map.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "syntax/token.hpp"

namespace morvane::syntax {

// How a span is written at the start of a line.
using PositionFormat = std::function<std::string(Span)>;

// `LINE:COL` through the global source map, `call_site` for the call site, `?` for a span
// the map does not know.
std::string default_position(Span span);

// The listing of `tokens`, every line ending in a newline. Nesting is walked with an explicit
// stack.
std::string dump(const TokenStream& tokens, const PositionFormat& position = default_position);
// The same listing written to `out` a line at a time, so that a long one is never held whole.
void dump(std::ostream& out, const TokenStream& tokens,
          const PositionFormat& position = default_position);

}  // namespace morvane::syntax
