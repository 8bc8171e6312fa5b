// What the files of the item grammar share: small lookahead tests on cursors, and the readers
// that one grammar area calls in another. Not a public header: callers of the parser include
// `syntax/parse.hpp`.
//
// Each area has its file: `attr.cpp` (attributes, meta, visibility), `path.cpp` (paths and
// generic arguments), `type.cpp` (types and bounds), `generics.cpp` (generic parameters and
// where clauses), `item.cpp` (fields, variants, derive inputs, impl items and the entry points
// over a whole stream); `stream.cpp` is the parser state of `ParseStream`.
//
// Each reader reads one construct at the stream and leaves the stream after it. Where the
// grammar needs more than one token of lookahead (is this `<` the start of generics or of a
// qualified type? is `pub (...)` a restriction or a tuple field's type?) the test looks ahead on
// cursors and consumes nothing. The readers named `..._into` fill a node in its place, a default
// one, rather than return it.
#pragma once

#include <optional>

#include "syntax/ast.hpp"
#include "syntax/parse.hpp"

namespace morvane::syntax::grammar {

// ---- lookahead on cursors ----

inline bool cursor_punct(Cursor c, char ch) {
  const Punct* p = c.peek_punct();
  return p && p->as_char() == ch;
}
// `c` is at `::` (a joint `:` and a `:`).
inline bool cursor_colon2(Cursor c) {
  const Punct* a = c.peek_punct();
  return a && a->as_char() == ':' && a->is_joint() && cursor_punct(c.after_token(), ':');
}
// `c` is at a lone `:` (not the start of `::`).
bool cursor_single_colon(Cursor c);
// `c` is at `=` that is not part of `==` or `=>`.
bool cursor_single_eq(Cursor c);
bool cursor_keyword(Cursor c, std::string_view kw);
// The cursor after a lifetime at `c`, if there is one.
std::optional<Cursor> cursor_after_lifetime(Cursor c);

// An identifier that can be a path segment: a name (in `edition`), or `self`, `super`, `crate`,
// `Self`.
bool segment_ident(const Ident& i, Edition edition);
ParseResult<Ident> parse_segment_ident(ParseStream& input);
// `::` when it comes next.
std::optional<Punct2> try_colon2(ParseStream& input);

// After an element of a `<...>` list: the `,` before the next element, or none at the closing
// `>` (left for the caller). Anything else is an error naming both.
ParseResult<std::optional<Punct>> parse_list_separator(ParseStream& input);

// A const argument or default in a `<...>` list: its tokens up to the first `,` or `>` outside
// any group, read as one expression through a stream of their own (which shares the nesting
// state).
ParseResult<Expr> parse_const_tokens(ParseStream& input);
// A const generic argument starts like this: a literal, `-` and a literal, or a block.
bool peek_const_argument(const ParseStream& input);

// A node read in place by `read`, returned whole: most public readers are this around the
// reader that fills a node where it ends up.
template <class T, class Read>
ParseResult<T> read_whole(ParseStream& input, Read read) {
  T value;
  MORVANE_TRY(read(input, value));
  return value;
}

// ---- attributes and visibility (attr.cpp) ----

// Outer attributes appended to `attrs`.
ParseResult<void> parse_outer_attributes_into(ParseStream& input, Attributes& attrs);
ParseResult<void> parse_visibility_into(ParseStream& input, Visibility& vis);

// ---- paths (path.cpp) ----

ParseResult<void> parse_path_into(ParseStream& input, PathStyle style, Path& path);
// The segments of a path after its optional leading `::` (which is already in `path`).
ParseResult<void> parse_path_segments_into(ParseStream& input, PathStyle style, Path& path);
// More segments after those already in `path`, each after a `::`.
ParseResult<void> continue_path_into(ParseStream& input, PathStyle style, Path& path);

// ---- types and bounds (type.cpp) ----

// A type into `out`; `allow_plus` false where a `+` belongs to an enclosing bound list.
ParseResult<void> parse_type_into(ParseStream& input, Type& out, bool allow_plus);
// The rest of a type that starts with the path type in `t` (whose path is read): a macro
// invocation `m!(...)`, a bare trait object `Trait + Send`, or the path type itself.
ParseResult<void> finish_path_type(ParseStream& input, Type& t, bool allow_plus);

// ---- generics (generics.cpp) ----

ParseResult<void> parse_generics_into(ParseStream& input, Generics& g);

}  // namespace morvane::syntax::grammar
