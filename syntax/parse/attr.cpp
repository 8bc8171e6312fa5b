// Attributes, the meta they hold, and visibility.
#include "syntax/expr.hpp"
#include "syntax/parse/grammar.hpp"

namespace morvane::syntax {

using namespace grammar;

ParseResult<Path> parse_meta_path(ParseStream& input) {
  Path path;
  path.leading_colon = try_colon2(input);
  while (true) {
    // An identifier is required here after each `::`, so `a::b` gives two segments and a trailing
    // `a::` is an error. Keywords are accepted as segments too.
    PathSegment& segment = path.segments.emplace_value();
    MORVANE_TRY_ASSIGN(segment.ident, input.parse_any_ident());
    if (!cursor_colon2(input.cursor())) break;
    path.segments.push_punct(*input.parse_punct2("::"));
  }
  return path;
}

namespace {

// Into `meta`, a default one: the path, then what follows it tells the kind.
ParseResult<void> parse_meta_into(ParseStream& input, Meta& meta) {
  // The path waits in a local because the token after it decides which kind of meta will own it.
  MORVANE_TRY_ASSIGN(Path path, parse_meta_path(input));
  if (auto g = input.cursor().any_group()) {
    MetaList& list = meta.emplace_list();
    list.path = std::move(path);
    list.delimiter = g->group->delimiter();
    list.delim_span = DelimSpan::of(*g->group);
    list.tokens = g->group->stream();
    // Reading the group through the cursor does not advance the stream, so it is stepped over
    // here.
    input.set_cursor(g->next);
  } else if (input.peek_punct('=')) {
    MetaNameValue& nv = meta.emplace_name_value();
    nv.path = std::move(path);
    nv.eq = *input.parse_punct('=');
    MORVANE_TRY(parse_expr_into(input, nv.value.emplace()));
  } else {
    meta.emplace_path() = std::move(path);
  }
  // One meta must fill its whole scope: `a(b) c` and `a = 1, b` fail here.
  return input.expect_end();
}

// An attribute after its `#` (and `!`), appended to `attrs`.
ParseResult<void> parse_attribute_into(ParseStream& input, Punct pound, std::optional<Punct> bang,
                                       Attributes& attrs) {
  // The group is read before an entry is appended, so a missing `[` leaves `attrs` as it was. An
  // error inside the brackets leaves a partly filled last entry.
  MORVANE_TRY_ASSIGN(ParsedGroup g, input.parse_group(Delimiter::Bracket));
  Attribute& attr = attrs.emplace_back();
  attr.pound = pound;
  attr.bang = bang;
  attr.bracket = g.span;
  return parse_meta_into(g.content, attr.meta);
}

constexpr Symbol kPub = Symbol::keyword("pub");

// After `pub`, at a parenthesized group: a restriction, or a tuple field's type.
ParseResult<void> parse_visibility_restriction(ParseStream& input, Visibility& vis) {
  // The caller has already peeked the parenthesis, so `g` holds a value. Everything up to the
  // decision below only looks ahead through cursors.
  auto g = input.cursor().group(Delimiter::Parenthesis);
  // `pub(crate)`, `pub(self)`, `pub(super)` hold exactly that word; `pub(in path)` starts with
  // `in`. Anything else in parentheses is not ours: `pub (u8, u16)` is a tuple field's type.
  Cursor in = g->inside;
  auto word = in.ident();
  bool restricted = false;
  if (word && !word->first.is_raw()) {
    std::string_view w = word->first.text();
    // The word must stand alone: in `pub (crate::A, u8)` a `::` follows `crate`, so the
    // parentheses are left as a type.
    if ((w == "crate" || w == "self" || w == "super") && word->second.eof()) restricted = true;
    if (w == "in") restricted = true;
  }
  // Success with the parentheses unread: `vis` stays public and the caller goes on to read them as
  // a type.
  if (!restricted) return {};
  MORVANE_TRY_ASSIGN(ParsedGroup group, input.parse_group(Delimiter::Parenthesis));
  vis.kind = Visibility::Kind::Restricted;
  vis.paren = group.span;
  if (group.content.peek_keyword("in")) {
    vis.in_token = *group.content.parse_keyword("in");
    MORVANE_TRY_ASSIGN(vis.path, parse_path(group.content, PathStyle::Mod));
  } else {
    MORVANE_TRY_ASSIGN(Ident ident, group.content.parse_any_ident());
    vis.path = Path::from_ident(std::move(ident));
  }
  return group.content.expect_end();
}

}  // namespace

namespace grammar {

// Entries are added after those already in `attrs`. An inner `#![...]` is an error here, since a
// bracket must follow the `#`.
ParseResult<void> parse_outer_attributes_into(ParseStream& input, Attributes& attrs) {
  while (input.peek_punct('#')) {
    Punct pound = *input.parse_punct('#');
    MORVANE_TRY(parse_attribute_into(input, pound, std::nullopt, attrs));
  }
  return {};
}

// Without `pub` this succeeds, consumes nothing and leaves `vis` as the caller set it.
ParseResult<void> parse_visibility_into(ParseStream& input, Visibility& vis) {
  if (!input.peek_keyword(kPub)) return {};
  vis.pub_token = *input.cursor().peek_ident();
  input.set_cursor(input.cursor().after_token());
  // Set before the parentheses are examined, so it stands unless they prove to be a restriction.
  vis.kind = Visibility::Kind::Public;
  if (!input.peek_group(Delimiter::Parenthesis)) return {};
  return parse_visibility_restriction(input, vis);
}

}  // namespace grammar

ParseResult<Meta> parse_meta(ParseStream& input) {
  return read_whole<Meta>(input, parse_meta_into);
}

ParseResult<std::vector<Attribute>> parse_outer_attributes(ParseStream& input) {
  return read_whole<std::vector<Attribute>>(input, parse_outer_attributes_into);
}

ParseResult<std::vector<Attribute>> parse_inner_attributes(ParseStream& input) {
  std::vector<Attribute> attrs;
  // Both tokens are checked before either is consumed: in `#![a] #[b]` the loop stops with the
  // second `#` still unread.
  while (input.peek_punct('#') && cursor_punct(input.peek_cursor(1), '!')) {
    Punct pound = *input.parse_punct('#');
    Punct bang = *input.parse_punct('!');
    MORVANE_TRY(parse_attribute_into(input, pound, bang, attrs));
  }
  return attrs;
}

ParseResult<Visibility> parse_visibility(ParseStream& input) {
  return read_whole<Visibility>(input, parse_visibility_into);
}

}  // namespace morvane::syntax
