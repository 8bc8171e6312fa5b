// The item grammar: attributes, visibility, paths, types, bounds, generics, where clauses,
// fields, variants, derive inputs and impl items.
//
// Each function reads one construct at the stream and leaves the stream after it. Where the
// grammar needs more than one token of lookahead (is this `<` the start of generics or of a
// qualified type? is `pub (...)` a restriction or a tuple field's type?) the test looks ahead
// on cursors and consumes nothing. Recursive constructs (types, bounds) enter one nesting
// level each, so the depth of the tree, and with it the depth of every later recursive walk
// over it, is bounded.
//
// Expressions inside items (discriminants, array lengths, const arguments and defaults) go to
// the expression grammar of `syntax/expr.cpp`. In generic argument and parameter position a
// const argument ends at the first `,` or `>` outside any group, so those tokens are taken out
// first and the expression grammar reads them alone (through a stream that shares the nesting
// counter).
#include "syntax/parse.hpp"

#include "syntax/expr.hpp"
#include "syntax/fatal.hpp"

namespace morvane::syntax {

namespace {

// A node read in place by `read`, returned whole: the public entry points are each this around
// the reader that fills a node where it ends up.
template <class T, class Read>
ParseResult<T> read_whole(ParseStream& input, Read read) {
  T value;
  MORVANE_TRY(read(input, value));
  return value;
}

// ---- small lookahead helpers on cursors ----

constexpr Symbol kSelfValue = Symbol::reserved("self");
constexpr Symbol kSelfType = Symbol::reserved("Self");
constexpr Symbol kSuper = Symbol::reserved("super");
constexpr Symbol kCrate = Symbol::reserved("crate");
constexpr Symbol kTrue = Symbol::reserved("true");
constexpr Symbol kFalse = Symbol::reserved("false");

// These two are inline: they are a few loads and tests, made at every path segment.
MORVANE_ALWAYS_INLINE bool cursor_punct(Cursor c, char ch) {
  const Punct* p = c.peek_punct();
  return p && p->as_char() == ch;
}

// `c` is at `::` (a joint `:` and a `:`).
MORVANE_ALWAYS_INLINE bool cursor_colon2(Cursor c) {
  const Punct* a = c.peek_punct();
  if (!a || a->as_char() != ':' || !a->is_joint()) return false;
  return cursor_punct(c.after_token(), ':');
}

// `c` is at a lone `:` (not the start of `::`).
bool cursor_single_colon(Cursor c) {
  const Punct* a = c.peek_punct();
  return a && a->as_char() == ':' && !cursor_colon2(c);
}

// `c` is at `=` that is not part of `==` or `=>`.
bool cursor_single_eq(Cursor c) {
  const Punct* a = c.peek_punct();
  if (!a || a->as_char() != '=') return false;
  if (!a->is_joint()) return true;
  const Punct* b = c.after_token().peek_punct();
  return !(b && (b->as_char() == '=' || b->as_char() == '>'));
}

bool cursor_keyword(Cursor c, std::string_view kw) {
  const Ident* i = c.peek_ident();
  return i && !i->is_raw() && i->text() == kw;
}

// An identifier that can be a path segment: a name, or one of the path keywords (whose
// symbols are known, so no text is compared).
bool segment_ident(const Ident& i) {
  if (is_plain_ident(i)) return true;
  Symbol s = i.symbol();
  return s == kSelfValue || s == kSelfType || s == kSuper || s == kCrate;
}

bool cursor_segment_ident(Cursor c) {
  const Ident* i = c.peek_ident();
  return i && segment_ident(*i);
}

// The cursor after a lifetime at `c`, if there is one.
std::optional<Cursor> cursor_after_lifetime(Cursor c) {
  const Punct* p = c.peek_punct();
  if (!p || p->as_char() != '\'' || !p->is_joint()) return std::nullopt;
  Cursor name = c.after_token();
  if (!name.peek_ident()) return std::nullopt;
  return name.after_token();
}

// `::` when it comes next.
std::optional<Punct2> try_colon2(ParseStream& input) {
  if (!cursor_colon2(input.cursor())) return std::nullopt;
  return *input.parse_punct2("::");
}

ParseResult<Ident> parse_segment_ident(ParseStream& input) {
  const Ident* i = input.cursor().peek_ident();
  if (i && segment_ident(*i)) {
    input.set_cursor(input.cursor().after_token());
    return *i;
  }
  return input.parse_ident();  // the error
}

// Takes the token trees of a const argument or default: up to the first `,` or `>` outside
// any group. They are then read as one expression through a stream of their own.
ParseResult<Expr> parse_const_tokens(ParseStream& input) {
  TokenStream tokens =
      input.take_until([](const ParseStream& s) { return s.peek_punct(',') || s.peek_punct('>'); });
  if (tokens.empty()) return unexpected(input.expected("expression"));
  // The end of the taken tokens is reported where the argument ended.
  TokenBuffer buffer(std::move(tokens), input.span());
  ParseStream sub = input.sub_stream(buffer);
  Expr expr = MORVANE_TRY(parse_expr(sub));
  MORVANE_TRY(sub.expect_end());
  return expr;
}

// A const generic argument starts like this: a literal, `-` and a literal, or a block.
bool peek_const_argument(const ParseStream& input) {
  if (input.peek_literal() || input.peek_group(Delimiter::Brace)) return true;
  if (input.peek_keyword(kTrue) || input.peek_keyword(kFalse)) return true;
  if (input.peek_punct('-')) return input.peek_cursor(1).literal().has_value();
  return false;
}

}  // namespace

// ---- attributes ----

namespace {

// An attribute's path, into `path` (an empty one): identifier segments, keywords included
// (`#[unsafe(no_mangle)]`).
ParseResult<void> parse_meta_path_into(ParseStream& input, Path& path) {
  path.leading_colon = try_colon2(input);
  while (true) {
    PathSegment& segment = path.segments.emplace_value();
    segment.ident = MORVANE_TRY(input.parse_any_ident());
    if (!cursor_colon2(input.cursor())) break;
    path.segments.push_punct(*input.parse_punct2("::"));
  }
  return {};
}

// Where an attribute's path read from `c` ends, if it reads: it takes the same tokens.
Cursor skip_meta_path(Cursor c) {
  if (cursor_colon2(c)) c = c.after_token().after_token();
  while (c.peek_ident()) {
    c = c.after_token();
    if (!cursor_colon2(c)) break;
    c = c.after_token().after_token();
  }
  return c;
}

// Into `meta`, a default one. What follows the path tells the kind, so the path is first
// skipped on a cursor (a few tokens) and then read into its place in the kind's payload, which
// is made in place: no path is moved from a local into the payload. A path that does not read
// fails as it is read, whatever the kind chosen.
//
// Nearly every attribute's path is one identifier (`doc`, `meta`, `allow`): that one is taken
// as it is found, not skipped and then read again, into the same node.
ParseResult<void> parse_meta_into(ParseStream& input, Meta& meta) {
  const Ident* single = input.cursor().peek_ident();
  Cursor after;
  if (single) {
    after = input.cursor().after_token();
    if (cursor_colon2(after)) single = nullptr;
  }
  if (!single) after = skip_meta_path(input.cursor());
  auto read_path = [&](Path& path) -> ParseResult<void> {
    if (!single) return parse_meta_path_into(input, path);
    path.segments.emplace_value().ident = *single;
    input.set_cursor(after);
    return {};
  };
  if (auto g = after.any_group()) {
    MetaList& list = meta.value.emplace<MetaList>();
    MORVANE_TRY(read_path(list.path));
    list.delimiter = g->group->delimiter();
    list.delim_span = DelimSpan::of(*g->group);
    list.tokens = g->group->stream();
    input.set_cursor(g->next);
  } else if (cursor_punct(after, '=')) {
    MetaNameValue& nv = meta.value.emplace<MetaNameValue>();
    MORVANE_TRY(read_path(nv.path));
    nv.eq = *input.parse_punct('=');
    MORVANE_TRY(parse_expr_into(input, nv.value.emplace()));
  } else {
    MORVANE_TRY(read_path(std::get<Path>(meta.value)));
  }
  return input.expect_end();
}

// An attribute after its `#` (and `!`), read into the list that holds the attributes: a node's
// `Attributes`, or the `std::vector` the entry points return.
template <class List>
ParseResult<void> parse_attribute_into(ParseStream& input, Punct pound, std::optional<Punct> bang,
                                       List& attrs) {
  ParsedGroup g = MORVANE_TRY(input.parse_group(Delimiter::Bracket));
  // Most lists get one attribute: reserving it and then adding it in place costs half of what
  // the vector's general growth path, which its first insertion takes, does.
  if (attrs.empty()) attrs.reserve(1);
  Attribute& attr = attrs.emplace_back();
  attr.pound = pound;
  attr.bang = bang;
  attr.bracket = g.span;
  return parse_meta_into(g.content, attr.meta);
}

}  // namespace

ParseResult<Meta> parse_meta(ParseStream& input) {
  return read_whole<Meta>(input, parse_meta_into);
}

namespace {

template <class List>
[[gnu::noinline]] ParseResult<void> parse_outer_attributes_at(ParseStream& input, List& attrs) {
  while (input.peek_punct('#')) {
    Punct pound = *input.parse_punct('#');
    MORVANE_TRY(parse_attribute_into(input, pound, std::nullopt, attrs));
  }
  return {};
}

// Outer attributes appended to `attrs`, read where they are kept (a field's, an item's).
// Inline for the test, as most fields have none.
template <class List>
MORVANE_ALWAYS_INLINE ParseResult<void> parse_outer_attributes_into(ParseStream& input,
                                                                    List& attrs) {
  if (!input.peek_punct('#')) return {};
  return parse_outer_attributes_at(input, attrs);
}

}  // namespace

ParseResult<std::vector<Attribute>> parse_outer_attributes(ParseStream& input) {
  return read_whole<std::vector<Attribute>>(input,
                                            parse_outer_attributes_into<std::vector<Attribute>>);
}

namespace {

// Outer attributes as a node keeps them.
ParseResult<Attributes> parse_node_attributes(ParseStream& input) {
  return read_whole<Attributes>(input, parse_outer_attributes_into<Attributes>);
}

}  // namespace

ParseResult<std::vector<Attribute>> parse_inner_attributes(ParseStream& input) {
  std::vector<Attribute> attrs;
  while (input.peek_punct('#') && cursor_punct(input.peek_cursor(1), '!')) {
    Punct pound = *input.parse_punct('#');
    Punct bang = *input.parse_punct('!');
    MORVANE_TRY(parse_attribute_into(input, pound, bang, attrs));
  }
  return attrs;
}

// ---- visibility ----

namespace {

constexpr Symbol kPub = Symbol::reserved("pub");

// After `pub`, at a parenthesized group: a restriction, or a tuple field's type.
[[gnu::noinline]] ParseResult<void> parse_visibility_restriction(ParseStream& input,
                                                                 Visibility& vis) {
  auto g = input.cursor().group(Delimiter::Parenthesis);
  // `pub(crate)`, `pub(self)`, `pub(super)` hold exactly that word; `pub(in path)` starts with
  // `in`. Anything else in parentheses is not ours: `pub (u8, u16)` is a tuple field's type.
  Cursor in = g->inside;
  auto word = in.ident();
  bool restricted = false;
  if (word && !word->first.is_raw()) {
    std::string_view w = word->first.text();
    if ((w == "crate" || w == "self" || w == "super") && word->second.eof()) restricted = true;
    if (w == "in") restricted = true;
  }
  if (!restricted) return {};
  ParsedGroup group = MORVANE_TRY(input.parse_group(Delimiter::Parenthesis));
  vis.kind = Visibility::Kind::Restricted;
  vis.paren = group.span;
  if (group.content.peek_keyword("in")) {
    vis.in_token = *group.content.parse_keyword("in");
    vis.path = MORVANE_TRY(parse_path(group.content, PathStyle::Mod));
  } else {
    vis.path = Path::from_ident(MORVANE_TRY(group.content.parse_any_ident()));
  }
  return group.content.expect_end();
}

// Into `vis`, which is a default one. Inline but for a restriction: a field is read past its
// visibility (nothing, or `pub`) without a call, which would cost more than the tests.
MORVANE_ALWAYS_INLINE ParseResult<void> parse_visibility_into(ParseStream& input, Visibility& vis) {
  if (!input.peek_keyword(kPub)) return {};
  vis.pub_token = *input.cursor().peek_ident();
  input.set_cursor(input.cursor().after_token());
  vis.kind = Visibility::Kind::Public;
  if (!input.peek_group(Delimiter::Parenthesis)) return {};
  return parse_visibility_restriction(input, vis);
}

}  // namespace

ParseResult<Visibility> parse_visibility(ParseStream& input) {
  return read_whole<Visibility>(input, parse_visibility_into);
}

// ---- paths ----
//
// Paths are read in place: the segment, the arguments and the path itself are filled where
// they end up (the path of a path type in its box), so a path of a field type is not moved
// from frame to frame on its way up.

bool peek_path_start(const ParseStream& input) {
  Cursor c = input.cursor();
  return cursor_colon2(c) || cursor_segment_ident(c);
}

namespace {

// After an element of a `<...>` list: the `,` before the next element, or none at the closing
// `>` (left for the caller). Anything else is an error naming both.
ParseResult<std::optional<Punct>> parse_list_separator(ParseStream& input) {
  if (input.peek_punct('>')) return std::optional<Punct>();
  if (std::optional<Punct> comma = input.try_punct(',')) return comma;
  Lookahead la = input.lookahead();
  la.punct(',');
  la.punct('>');
  return unexpected(la.error());
}

ParseResult<void> parse_generic_argument_into(ParseStream& input, GenericArgument& arg);

ParseResult<void> parse_angle_bracketed_args_into(ParseStream& input, bool turbofish,
                                                  AngleBracketedGenericArguments& args) {
  NestingGuard guard = MORVANE_TRY(input.enter_nested());
  if (turbofish) args.colon2 = MORVANE_TRY(input.parse_punct2("::"));
  args.lt = MORVANE_TRY(input.parse_punct('<'));
  while (!input.peek_punct('>')) {
    MORVANE_TRY(parse_generic_argument_into(input, args.args.emplace_value()));
    // The separator, tested here for the two tokens that may follow (`parse_list_separator`
    // words the error for anything else).
    const Punct* next = input.cursor().peek_punct();
    if (next && next->as_char() == '>') break;
    if (!next || next->as_char() != ',') return unexpected(parse_list_separator(input).error());
    args.args.push_punct(*next);
    input.set_cursor(input.cursor().after_token());
  }
  args.gt = *input.parse_punct('>');
  return {};
}

}  // namespace

ParseResult<AngleBracketedGenericArguments> parse_angle_bracketed_args(ParseStream& input,
                                                                       bool turbofish) {
  AngleBracketedGenericArguments args;
  MORVANE_TRY(parse_angle_bracketed_args_into(input, turbofish, args));
  return args;
}

namespace {

ParseResult<ParenthesizedGenericArguments> parse_parenthesized_args(ParseStream& input) {
  ParenthesizedGenericArguments args;
  ParsedGroup g = MORVANE_TRY(input.parse_group(Delimiter::Parenthesis));
  args.paren = g.span;
  while (!g.content.is_empty()) {
    args.inputs.push_value(MORVANE_TRY(parse_type(g.content)));
    if (g.content.is_empty()) break;
    args.inputs.push_punct(MORVANE_TRY(g.content.parse_punct(',')));
  }
  args.output = MORVANE_TRY(parse_return_type(input));
  return args;
}

// The arguments of a segment whose identifier is read, if any.
// Out of line, behind the inline test below of whether arguments can start at all.
[[gnu::noinline]] ParseResult<void> parse_segment_arguments_at(ParseStream& input, PathStyle style,
                                                               PathSegment& segment) {
  // Arguments start with `::<`, `<` (not `<=`) or a parenthesized group: one look at the next
  // token tells which tests can apply.
  if (const Punct* next = input.cursor().peek_punct()) {
    bool turbofish =
        next->as_char() == ':' && input.peek_punct("::") && cursor_punct(input.peek_cursor(2), '<');
    if (turbofish || (style == PathStyle::Type && next->as_char() == '<' &&
                      !(next->is_joint() && cursor_punct(input.cursor().after_token(), '=')))) {
      segment.arguments.kind = PathArguments::Kind::AngleBracketed;
      MORVANE_TRY(parse_angle_bracketed_args_into(input, turbofish,
                                                  segment.arguments.angle_bracketed.emplace()));
    }
    return {};
  }
  if (style == PathStyle::Type && input.peek_group(Delimiter::Parenthesis)) {
    segment.arguments.kind = PathArguments::Kind::Parenthesized;
    segment.arguments.parenthesized = MORVANE_TRY(parse_parenthesized_args(input));
  }
  return {};
}

// Inline for the commonest case, a segment followed by none of `:`, `<` and a parenthesized
// group (the last segment of nearly every path: `u8`, the `Vec` of `Vec<u8>`'s `>`), which
// then costs a test and no call.
MORVANE_ALWAYS_INLINE ParseResult<void> parse_segment_arguments(ParseStream& input, PathStyle style,
                                                                PathSegment& segment) {
  const Punct* next = input.cursor().peek_punct();
  if (next ? next->as_char() != ':' && next->as_char() != '<'
           : !input.peek_group(Delimiter::Parenthesis))
    return {};
  return parse_segment_arguments_at(input, style, segment);
}

ParseResult<void> parse_path_segment_into(ParseStream& input, PathStyle style,
                                          PathSegment& segment) {
  segment.ident = MORVANE_TRY(parse_segment_ident(input));
  if (style == PathStyle::Mod) return {};
  return parse_segment_arguments(input, style, segment);
}

// More segments after those already in `path`, each after a `::`.
ParseResult<void> continue_path_into(ParseStream& input, PathStyle style, Path& path) {
  while (cursor_colon2(input.cursor())) {
    path.segments.push_punct(*input.parse_punct2("::"));
    MORVANE_TRY(parse_path_segment_into(input, style, path.segments.emplace_value()));
  }
  return {};
}

// The segments of a path after its optional leading `::` (which is already in `path`).
ParseResult<void> parse_path_segments_into(ParseStream& input, PathStyle style, Path& path) {
  MORVANE_TRY(parse_path_segment_into(input, style, path.segments.emplace_value()));
  return continue_path_into(input, style, path);
}

ParseResult<void> parse_path_into(ParseStream& input, PathStyle style, Path& path) {
  path.leading_colon = try_colon2(input);
  return parse_path_segments_into(input, style, path);
}

}  // namespace

ParseResult<Path> parse_path(ParseStream& input, PathStyle style) {
  Path path;
  MORVANE_TRY(parse_path_into(input, style, path));
  return path;
}

namespace {

ParseResult<Type> continue_trait_object(ParseStream& input, TypeParamBound first);

// A type that starts with the path type in `t`: a macro invocation, a bare trait object
// `Trait + Send`, or the path type itself. Both of the others start with punctuation after
// the path, `!` or `+`; any other next token leaves the path type as it is. The type is
// finished in place: the path type read into its place is not moved out and back.
ParseResult<void> finish_path_type(ParseStream& input, Type& t, bool allow_plus) {
  const Punct* next = input.cursor().peek_punct();
  if (!next || (next->as_char() != '!' && next->as_char() != '+')) return {};
  Path& path = t.as_path()->path;
  if (input.peek_punct('!') && !input.peek_punct("!=")) {
    bool plain = true;
    for (const PathSegment& s : path.segments) plain = plain && s.arguments.is_none();
    if (auto g = input.peek_cursor(1).any_group(); plain && g) {
      Macro mac;
      mac.path = std::move(path);
      mac.bang = *input.parse_punct('!');
      mac.delimiter = g->group->delimiter();
      mac.delim_span = DelimSpan::of(*g->group);
      mac.tokens = g->group->stream();
      input.set_cursor(g->next);
      t = Type(std::move(mac));
      return {};
    }
  }
  if (allow_plus && input.peek_punct('+')) {
    TypeParamBound first;
    first.trait.path = std::move(path);
    t = MORVANE_TRY(continue_trait_object(input, std::move(first)));
  }
  return {};
}

// The rest of a path type after its first segment: more segments, and what makes it a macro
// or a trait object. Each of those starts with `::`, `!` or `+`, so one look at the next token
// settles what nearly every path type finds: none of them.
[[gnu::noinline]] ParseResult<void> finish_path_type_rest(ParseStream& input, Type& t,
                                                          bool allow_plus) {
  MORVANE_TRY(continue_path_into(input, PathStyle::Type, t.as_path()->path));
  return finish_path_type(input, t, allow_plus);
}
// Inline: the test is all that nearly every path type costs here.
MORVANE_ALWAYS_INLINE ParseResult<void> finish_path_type_after_segment(ParseStream& input, Type& t,
                                                                       bool allow_plus) {
  const Punct* next = input.cursor().peek_punct();
  if (!next || (next->as_char() != ':' && next->as_char() != '!' && next->as_char() != '+'))
    return {};
  return finish_path_type_rest(input, t, allow_plus);
}

}  // namespace

namespace {

// Into `arg`, a default one (so of kind `Type`).
// After a name and its arguments in `first` (the first segment of `arg.ty`), at `=` or `:`:
// an associated item constraint, read into `arg`, if it is one (true), else nothing read.
// Out of line, as the generic argument reader's commonest path should not carry the frame of
// these rarer forms.
[[gnu::noinline]] ParseResult<bool> parse_assoc_argument(ParseStream& input, GenericArgument& arg,
                                                         PathSegment& first) {
  if (cursor_single_eq(input.cursor())) {
    AssocArgument assoc;
    assoc.ident = first.ident;
    assoc.generics = std::move(first.arguments.angle_bracketed);
    arg.ty = Type();
    assoc.eq = *input.parse_punct('=');
    arg.assoc = std::move(assoc);
    if (peek_const_argument(input)) {
      arg.kind = GenericArgument::Kind::AssocConst;
      arg.expr = MORVANE_TRY(parse_const_tokens(input));
    } else {
      arg.kind = GenericArgument::Kind::AssocType;
      arg.ty = MORVANE_TRY(parse_type(input));
    }
    return true;
  }
  if (cursor_single_colon(input.cursor())) {
    arg.kind = GenericArgument::Kind::Constraint;
    AssocArgument assoc;
    assoc.ident = first.ident;
    assoc.generics = std::move(first.arguments.angle_bracketed);
    arg.ty = Type();
    assoc.colon = *input.parse_punct(':');
    assoc.bounds = MORVANE_TRY(parse_bounds(input));
    arg.assoc = std::move(assoc);
    return true;
  }
  return false;
}

// An argument that does not start with a name: a lifetime, a const argument or a type.
[[gnu::noinline]] ParseResult<void> parse_unnamed_generic_argument(ParseStream& input,
                                                                   GenericArgument& arg) {
  if (auto after = cursor_after_lifetime(input.cursor()); after && !cursor_punct(*after, '+')) {
    arg.kind = GenericArgument::Kind::Lifetime;
    arg.lifetime = *input.parse_lifetime();
    return {};
  }
  if (peek_const_argument(input)) {
    arg.kind = GenericArgument::Kind::Const;
    arg.expr = MORVANE_TRY(parse_const_tokens(input));
    return {};
  }
  arg.kind = GenericArgument::Kind::Type;
  arg.ty = MORVANE_TRY(parse_type(input));
  return {};
}

ParseResult<void> parse_generic_argument_into(ParseStream& input, GenericArgument& arg) {
  // `Item = T`, `Item<'a> = T`, `N = 3`, `Item: Bound`; otherwise the segment read starts a
  // type path. The segment is read once, not tried and read again, so nested arguments
  // cost linear time. A name is neither a lifetime nor a const argument (`true` and `false`
  // are keywords), so this commonest case is tested first.
  if (const Ident* ident = input.cursor().peek_ident(); ident && is_plain_ident(*ident)) {
    // Read into the path type it most often starts, in its place in `arg`; the other forms
    // take its parts out and leave `arg.ty` empty again. The identifier, tested, is taken.
    PathSegment& first = arg.ty.emplace_path().path.segments.emplace_value();
    first.ident = *ident;
    input.set_cursor(input.cursor().after_token());
    MORVANE_TRY(parse_segment_arguments(input, PathStyle::Type, first));
    // The associated forms go on with `=` or `:`; one look at the next token tells.
    const Punct* next = input.cursor().peek_punct();
    bool assoc = next && (next->as_char() == '=' || next->as_char() == ':') &&
                 first.arguments.kind != PathArguments::Kind::Parenthesized;
    if (assoc && MORVANE_TRY(parse_assoc_argument(input, arg, first))) return {};
    arg.kind = GenericArgument::Kind::Type;
    return finish_path_type_after_segment(input, arg.ty, true);
  }
  return parse_unnamed_generic_argument(input, arg);
}

}  // namespace

ParseResult<GenericArgument> parse_generic_argument(ParseStream& input) {
  return read_whole<GenericArgument>(input, parse_generic_argument_into);
}

// ---- bounds ----

ParseResult<BoundLifetimes> parse_bound_lifetimes(ParseStream& input) {
  BoundLifetimes bl;
  bl.for_token = MORVANE_TRY(input.parse_keyword("for"));
  bl.lt = MORVANE_TRY(input.parse_punct('<'));
  while (!input.peek_punct('>')) {
    LifetimeParam p;
    p.attrs = MORVANE_TRY(parse_node_attributes(input));
    p.lifetime = MORVANE_TRY(input.parse_lifetime());
    if (input.peek_punct(':')) {
      p.colon = *input.parse_punct(':');
      while (input.peek_lifetime()) {
        p.bounds.push_value(*input.parse_lifetime());
        if (!input.peek_punct('+')) break;
        p.bounds.push_punct(*input.parse_punct('+'));
      }
    }
    bl.lifetimes.push_value(GenericParam{std::move(p)});
    std::optional<Punct> comma = MORVANE_TRY(parse_list_separator(input));
    if (!comma) break;
    bl.lifetimes.push_punct(*comma);
  }
  bl.gt = *input.parse_punct('>');
  return bl;
}

namespace {

bool peek_bound_start(const ParseStream& input) {
  return input.peek_lifetime() || input.peek_punct('?') || input.peek_punct('~') ||
         input.peek_group(Delimiter::Parenthesis) || input.peek_keyword("for") ||
         input.peek_keyword("const") || input.peek_keyword("use") || peek_path_start(input);
}

ParseResult<TraitBound> parse_trait_bound(ParseStream& input) {
  TraitBound tb;
  if (input.peek_punct('~')) {
    tb.tilde = *input.parse_punct('~');
    tb.const_token = MORVANE_TRY(input.parse_keyword("const"));
  } else if (input.peek_keyword("const")) {
    tb.const_token = *input.parse_keyword("const");
  }
  tb.question = input.try_punct('?');
  if (input.peek_keyword("for")) tb.lifetimes = MORVANE_TRY(parse_bound_lifetimes(input));
  if (!peek_path_start(input)) return unexpected(input.expected("trait bound"));
  tb.path = MORVANE_TRY(parse_path(input, PathStyle::Type));
  return tb;
}

// `use<'a, T>`: kept as written.
ParseResult<TokenStream> parse_precise_capture(ParseStream& input) {
  std::vector<TokenTree> trees;
  trees.push_back(*input.parse_keyword("use"));
  trees.push_back(MORVANE_TRY(input.parse_punct('<')));
  while (!input.peek_punct('>')) {
    if (input.peek_lifetime()) {
      Lifetime l = *input.parse_lifetime();
      trees.push_back(l.apostrophe);
      trees.push_back(l.ident);
    } else {
      trees.push_back(MORVANE_TRY(parse_segment_ident(input)));
    }
    if (input.peek_punct('>')) break;
    trees.push_back(MORVANE_TRY(input.parse_punct(',')));
  }
  trees.push_back(*input.parse_punct('>'));
  return TokenStream(std::move(trees));
}

}  // namespace

ParseResult<TypeParamBound> parse_type_param_bound(ParseStream& input) {
  NestingGuard guard = MORVANE_TRY(input.enter_nested());
  TypeParamBound b;
  if (input.peek_lifetime()) {
    b.kind = TypeParamBound::Kind::Lifetime;
    b.lifetime = *input.parse_lifetime();
    return b;
  }
  if (input.peek_keyword("use") && cursor_punct(input.peek_cursor(1), '<')) {
    b.kind = TypeParamBound::Kind::Verbatim;
    b.verbatim = MORVANE_TRY(parse_precise_capture(input));
    return b;
  }
  b.kind = TypeParamBound::Kind::Trait;
  if (input.peek_group(Delimiter::Parenthesis)) {
    ParsedGroup g = MORVANE_TRY(input.parse_group(Delimiter::Parenthesis));
    b.trait = MORVANE_TRY(parse_trait_bound(g.content));
    MORVANE_TRY(g.content.expect_end());
    b.trait.paren = g.span;
    return b;
  }
  b.trait = MORVANE_TRY(parse_trait_bound(input));
  return b;
}

namespace {

ParseResult<Bounds> parse_bounds_impl(ParseStream& input, bool allow_plus) {
  Bounds bounds;
  while (peek_bound_start(input)) {
    bounds.push_value(MORVANE_TRY(parse_type_param_bound(input)));
    if (!allow_plus || !input.peek_punct('+')) break;
    bounds.push_punct(*input.parse_punct('+'));
  }
  return bounds;
}

}  // namespace

ParseResult<Bounds> parse_bounds(ParseStream& input) { return parse_bounds_impl(input, true); }

// ---- types ----

ParseResult<ReturnType> parse_return_type(ParseStream& input) {
  ReturnType rt;
  if (!input.peek_punct("->")) return rt;
  rt.arrow = *input.parse_punct2("->");
  rt.ty = MORVANE_TRY(parse_type_no_plus(input));
  return rt;
}

namespace {

ParseResult<Type> parse_type_impl(ParseStream& input, bool allow_plus);

// `dyn`-less trait objects and `impl`/`dyn` bound lists: at least one bound.
ParseResult<Bounds> parse_object_bounds(ParseStream& input, bool allow_plus) {
  if (!peek_bound_start(input)) return unexpected(input.expected("trait bound"));
  return parse_bounds_impl(input, allow_plus);
}

// After a first bound already parsed (a bare path or a parenthesized path followed by `+`).
ParseResult<Type> continue_trait_object(ParseStream& input, TypeParamBound first) {
  TypeTraitObject t;
  t.bounds.push_value(std::move(first));
  t.bounds.push_punct(*input.parse_punct('+'));
  Bounds rest = MORVANE_TRY(parse_bounds_impl(input, true));
  for (std::size_t i = 0; i < rest.size(); ++i) {
    t.bounds.push_value(std::move(rest[i]));
    if (const Punct* p = rest.punct_after(i)) t.bounds.push_punct(*p);
  }
  return Type(std::move(t));
}

ParseResult<Type> parse_bare_fn(ParseStream& input, std::optional<BoundLifetimes> lifetimes) {
  TypeBareFn t;
  t.for_lifetimes = std::move(lifetimes);
  t.unsafe_token = input.try_keyword("unsafe");
  if (input.peek_keyword("extern")) {
    Abi abi;
    abi.extern_token = *input.parse_keyword("extern");
    if (input.peek_literal()) abi.name = *input.parse_literal();
    t.abi = abi;
  }
  t.fn_token = MORVANE_TRY(input.parse_keyword("fn"));
  ParsedGroup g = MORVANE_TRY(input.parse_group(Delimiter::Parenthesis));
  t.delim = g.span;
  ParseStream& in = g.content;
  while (!in.is_empty()) {
    Attributes attrs = MORVANE_TRY(parse_node_attributes(in));
    std::optional<std::pair<Ident, Punct>> name;
    auto i = in.cursor().ident();
    if (i && (is_plain_ident(i->first) || i->first.text() == "_") &&
        cursor_single_colon(i->second)) {
      Ident ident = *in.parse_any_ident();
      name = std::make_pair(ident, *in.parse_punct(':'));
    }
    if (in.peek_punct("...")) {
      BareVariadic v;
      v.attrs = std::move(attrs);
      v.name = name;
      v.dots[0] = *in.parse_punct('.');
      v.dots[1] = *in.parse_punct('.');
      v.dots[2] = *in.parse_punct('.');
      v.comma = in.try_punct(',');
      t.variadic = std::move(v);
      MORVANE_TRY(in.expect_end());
      break;
    }
    BareFnArg arg;
    arg.attrs = std::move(attrs);
    arg.name = name;
    arg.ty = MORVANE_TRY(parse_type(in));
    t.inputs.push_value(std::move(arg));
    if (in.is_empty()) break;
    t.inputs.push_punct(MORVANE_TRY(in.parse_punct(',')));
  }
  t.output = MORVANE_TRY(parse_return_type(input));
  return Type(std::move(t));
}

ParseResult<Type> parse_other_type(ParseStream& input, bool allow_plus);
ParseResult<void> parse_type_into(ParseStream& input, Type& out, bool allow_plus);

// A type into `elem` (a new one), the element of a type that holds one: read in place, so a
// level of nesting holds no type of its own on the stack.
ParseResult<void> parse_elem_into(ParseStream& input, Box<Type>& elem, bool allow_plus) {
  return parse_type_into(input, elem.emplace(), allow_plus);
}

// ---- plain path types ----
//
// Nearly every type a derive input holds is a plain path type: identifier segments separated by
// `::`, each with at most a `<...>` list of plain path types (`u8`, `String`, `Option<Vec<u8>>`,
// `std::path::PathBuf`, `HashMap<K, V>`). The readers below read only that shape, making the
// nodes the general readers make for it (segments, arguments and separators copied from the
// tokens, in place), but testing each token only for what may follow in this shape, where the
// general readers try every form a type, a segment and a generic argument could take: a field
// type such as `Option<Vec<u8>>` is read with about a third fewer instructions.
//
// They give up (false) at the first token outside the shape: a keyword, a lifetime, `&`, a
// parenthesized or none-delimited group, a turbofish, an empty or trailing-comma list, an
// associated item, or a list deeper than the nesting limit allows. Their caller then drops what
// they read and reads the type the general way from where it started, so a type is read the
// plain way only where the general way reads the same nodes, and every error is the general
// readers' own.

// Each reader has two forms: one makes the nodes (`kBuild`), the other only walks the tokens
// to tell whether they are of the shape and where it ends, for a type that is then kept as
// its tokens (see `Type`). Both take the same steps, so they accept the same tokens.
template <bool kBuild>
bool read_plain_args(Cursor& at, AngleBracketedGenericArguments* args, int room);

// The segments of a plain path into `path` (an empty one; null when not building), with `room`
// levels of `<...>` lists left before the nesting limit. The readers step a cursor of their
// own, which stays in registers but across their recursion, and give it back at the end.
template <bool kBuild>
bool read_plain_path(Cursor& at, Path* path, int room) {
  Cursor c = at;
  while (true) {
    // The identifier tests look through a none-delimited group; the general readers may not.
    if (c.peek_group(Delimiter::None)) return false;
    const Ident* ident = c.peek_ident();
    if (!ident || !is_plain_ident(*ident)) return false;
    PathSegment* segment = nullptr;
    if constexpr (kBuild) {
      segment = &path->segments.emplace_value();
      segment->ident = *ident;
    }
    c = c.after_token();
    const Punct* next = c.peek_punct();
    if (!next) {
      at = c;
      return !c.peek_group(Delimiter::Parenthesis);  // `Fn(A) -> B` is not plain
    }
    if (next->as_char() == '<') {
      if (room == 0) return false;
      AngleBracketedGenericArguments* args = nullptr;
      if constexpr (kBuild) {
        segment->arguments.kind = PathArguments::Kind::AngleBracketed;
        args = &segment->arguments.angle_bracketed.emplace();
      }
      if (!read_plain_args<kBuild>(c, args, room - 1)) return false;
      next = c.peek_punct();
      if (!next) break;
    }
    // The path goes on after `::` (a joint `:` and a `:`), unless a turbofish follows.
    if (next->as_char() != ':' || !next->is_joint()) break;
    Cursor colon = c.after_token();
    const Punct* second = colon.peek_punct();
    if (!second || second->as_char() != ':') break;
    Cursor after = colon.after_token();
    if (cursor_punct(after, '<')) return false;
    if constexpr (kBuild) path->segments.push_punct(Punct2{*next, *second});
    c = after;
  }
  at = c;
  return true;
}

// A `<...>` list of plain path types into `args` (an empty one; null when not building), at
// its `<`.
template <bool kBuild>
bool read_plain_args(Cursor& at, AngleBracketedGenericArguments* args, int room) {
  if constexpr (kBuild) args->lt = *at.peek_punct();
  at = at.after_token();
  while (true) {
    // A named path type: what the general reader makes of an argument that is one.
    Path* path = nullptr;
    if constexpr (kBuild) path = &args->args.emplace_value().ty.emplace_path().path;
    if (!read_plain_path<kBuild>(at, path, room)) return false;
    const Punct* next = at.peek_punct();
    if (!next) return false;
    if (next->as_char() == '>') {
      if constexpr (kBuild) args->gt = *next;
      at = at.after_token();
      return true;
    }
    if (next->as_char() != ',') return false;
    if constexpr (kBuild) args->args.push_punct(*next);
    at = at.after_token();
  }
}

// How many trees from `c` on make a plain path type that the readers above would read (with
// `room` levels of `<...>` lists left) and keep as its tokens, where they are all leaves; zero
// when that is not sure. The same steps as theirs, taken on the trees by index while they are
// leaves, which costs a few instructions a token where the cursor's steps cost some forty:
// any other tree (a group, a none-delimited group or the end of one), and any token where
// the readers would give up, ends the walk with zero, and the readers then decide.
std::size_t scan_plain_leaves(Cursor c, int room) {
  std::size_t i = 0;
  int depth = 0;  // `<...>` lists open
  while (true) {
    // A segment's identifier.
    const TokenTree* t = c.leaf(i);
    const Ident* ident = t ? t->ident() : nullptr;
    if (!ident || !is_plain_ident(*ident)) return 0;
    t = c.leaf(++i);
    const Punct* next = t ? t->punct() : nullptr;
    if (next && next->as_char() == '<') {
      if (room == depth) return 0;
      ++depth;
      ++i;
      continue;
    }
    // After a segment, its arguments read: `::` and another segment, a `,` and another
    // argument, a `>` that closes a list (then the same again), or the end of the path.
    while (true) {
      if (!next) {
        // An identifier or literal, or at the end of the scope nothing, ends a type at the top.
        if (depth == 0 && (t || c.scope_end_at(i))) return i;
        return 0;
      }
      const char ch = next->as_char();
      if (ch == ':' && next->is_joint()) {
        const TokenTree* second = c.leaf(i + 1);
        if (second && second->is_punct(':')) {
          const TokenTree* after = c.leaf(i + 2);
          if (!after || after->is_punct('<')) return 0;  // a turbofish is not plain
          i += 2;
          break;
        }
      }
      if (depth == 0) return ch == '!' || ch == '+' || ch == ':' ? 0 : i;
      if (ch == ',') {
        ++i;
        break;
      }
      if (ch != '>') return 0;
      --depth;
      t = c.leaf(++i);
      next = t ? t->punct() : nullptr;
    }
  }
}

// A plain path type into `out`; the stream is moved past it only when it is one. The level of
// nesting the type itself takes is counted, not entered: the reader enters none. After the type
// may come anything the general reader would not take as more of it (`!` of a macro, `+` of a
// trait object, a `:`).
//
// The tokens are walked first, making nothing; when they are one run of leaves in the stream
// (no none-delimited group among them, nor the end of one) the type keeps them as they are,
// else its nodes are made as the general readers would (a second walk, for the rare type
// spliced in by a macro).
[[gnu::noinline]] bool read_plain_type(ParseStream& input, Type& out) {
  const Ident* first = input.cursor().peek_ident();
  if (!first || !is_plain_ident(*first) || input.nesting_room() == 0) return false;
  const Cursor start = input.cursor();
  const int room = input.nesting_room() - 1;
  if (std::size_t n = scan_plain_leaves(start, room)) {
    out.emplace_plain_path({start.leaf(0), n});
    input.set_cursor(start.after_leaves(n));
    return true;
  }
  Cursor c = start;
  if (!read_plain_path<false>(c, nullptr, room)) return false;
  if (const Punct* next = c.peek_punct()) {
    char ch = next->as_char();
    if (ch == '!' || ch == '+' || ch == ':') return false;
  }
  if (std::span<const TokenTree> leaves = start.leaves_until(c); !leaves.empty()) {
    out.emplace_plain_path(leaves);
  } else {
    Cursor built = start;
    if (!read_plain_path<true>(built, &out.emplace_path().path, room))
      fatal("a plain path type read twice reads differently");
  }
  input.set_cursor(c);
  return true;
}

}  // namespace

namespace detail {

TypePath* read_plain_path_nodes(std::span<const TokenTree> leaves) {
  TokenBuffer buffer(TokenStream(std::vector<TokenTree>(leaves.begin(), leaves.end())));
  Cursor c = buffer.begin();
  TypePath* nodes = make_default_node<TypePath>();
  // The leaves were read as a plain path type within the nesting limit, so they read so again.
  if (!read_plain_path<true>(c, &nodes->path, ParseStream::kMaxNesting) || !c.eof()) {
    delete nodes;
    fatal("a plain path type's tokens do not read as one");
  }
  return nodes;
}

}  // namespace detail

namespace {

// A path type that the plain readers did not take, into `out`, inside the nesting level its
// reader entered; false when the next token does not start a path.
[[gnu::noinline]] ParseResult<bool> parse_path_type_into(ParseStream& input, Type& out,
                                                         bool allow_plus) {
  // No other form starts with `::` or a segment identifier. Only a none-delimited group must be
  // tested first, as the path tests look through such a group.
  if (input.peek_group(Delimiter::None)) return false;
  // The commonest start, a segment's identifier, is taken as it is tested.
  if (const Ident* ident = input.cursor().peek_ident(); ident && segment_ident(*ident)) {
    PathSegment& first = out.emplace_path().path.segments.emplace_value();
    first.ident = *ident;
    input.set_cursor(input.cursor().after_token());
    MORVANE_TRY(parse_segment_arguments(input, PathStyle::Type, first));
    MORVANE_TRY(finish_path_type_after_segment(input, out, allow_plus));
    return true;
  }
  if (cursor_colon2(input.cursor())) {
    MORVANE_TRY(parse_path_into(input, PathStyle::Type, out.emplace_path().path));
    MORVANE_TRY(finish_path_type(input, out, allow_plus));
    return true;
  }
  return false;
}

// A type, read into `out` (a path type, the commonest, in place: its payload is made there and
// filled there).
ParseResult<void> parse_type_into(ParseStream& input, Type& out, bool allow_plus) {
  if (read_plain_type(input, out)) return {};
  // Not plain: read the general way (a path type made here drops what was read).
  NestingGuard guard = MORVANE_TRY(input.enter_nested());
  if (MORVANE_TRY(parse_path_type_into(input, out, allow_plus))) return {};
  out = MORVANE_TRY(parse_other_type(input, allow_plus));
  return {};
}

ParseResult<Type> parse_type_impl(ParseStream& input, bool allow_plus) {
  Type t;
  MORVANE_TRY(parse_type_into(input, t, allow_plus));
  return t;
}

// The forms of a type that is not a path type, each in a function of its own: the recursion of
// a nested type goes through one of them, so a level of nesting costs the stack of that form
// alone, not of every form's locals together.

// A type inside a none-delimited group, as a macro's substitution hands it over.
[[gnu::noinline]] ParseResult<Type> parse_group_type(ParseStream& input) {
  ParsedGroup g = MORVANE_TRY(input.parse_group(Delimiter::None));
  TypeGroup t;
  t.delim = g.span;
  MORVANE_TRY(parse_elem_into(g.content, t.elem, true));
  MORVANE_TRY(g.content.expect_end());
  return Type(std::move(t));
}

// `(Trait) + Send`: a trait object whose first bound, the path type `first`, is parenthesized.
[[gnu::noinline]] ParseResult<Type> continue_paren_trait_object(ParseStream& input, DelimSpan paren,
                                                                TypePath& first) {
  TypeParamBound b;
  b.trait.paren = paren;
  b.trait.path = std::move(first.path);
  return continue_trait_object(input, std::move(b));
}

// `(A, B)` after its first element.
[[gnu::noinline]] ParseResult<Type> continue_tuple_type(ParseStream& content, DelimSpan paren,
                                                        Type first) {
  TypeTuple t;
  t.delim = paren;
  t.elems.push_value(std::move(first));
  while (!content.is_empty()) {
    t.elems.push_punct(MORVANE_TRY(content.parse_punct(',')));
    if (content.is_empty()) break;
    MORVANE_TRY(parse_type_into(content, t.elems.emplace_value(), true));
  }
  return Type(std::move(t));
}

// `()`, `(T)`, `(A, B)`, and `(Trait) + Send`.
[[gnu::noinline]] ParseResult<Type> parse_paren_type(ParseStream& input, bool allow_plus) {
  ParsedGroup g = MORVANE_TRY(input.parse_group(Delimiter::Parenthesis));
  if (g.content.is_empty()) return Type(TypeTuple{g.span, {}});
  Box<Type> first;
  MORVANE_TRY(parse_elem_into(g.content, first, true));
  if (!g.content.is_empty()) return continue_tuple_type(g.content, g.span, std::move(*first));
  TypePath* path = first->as_path();
  if (allow_plus && input.peek_punct('+') && path && !path->qself)
    return continue_paren_trait_object(input, g.span, *path);
  return Type(TypeParen{g.span, std::move(first)});
}

// `[T; N]` after its element.
[[gnu::noinline]] ParseResult<Type> continue_array_type(ParseStream& content, DelimSpan delim,
                                                        Box<Type>& elem) {
  TypeArray t;
  t.delim = delim;
  t.elem = std::move(elem);
  t.semi = *content.parse_punct(';');
  t.len = MORVANE_TRY(parse_expr(content));
  MORVANE_TRY(content.expect_end());
  return Type(std::move(t));
}

// `[T]` and `[T; N]`.
[[gnu::noinline]] ParseResult<Type> parse_bracket_type(ParseStream& input) {
  ParsedGroup g = MORVANE_TRY(input.parse_group(Delimiter::Bracket));
  Box<Type> elem;
  MORVANE_TRY(parse_elem_into(g.content, elem, true));
  if (g.content.peek_punct(';')) return continue_array_type(g.content, g.span, elem);
  MORVANE_TRY(g.content.expect_end());
  return Type(TypeSlice{g.span, std::move(elem)});
}

// `*const T`, `*mut T`.
[[gnu::noinline]] ParseResult<Type> parse_ptr_type(ParseStream& input) {
  TypePtr t;
  t.star = *input.parse_punct('*');
  Lookahead la = input.lookahead();
  if (la.keyword("const")) {
    t.const_or_mut = *input.parse_keyword("const");
  } else if (la.keyword("mut")) {
    t.const_or_mut = *input.parse_keyword("mut");
  } else {
    return unexpected(la.error());
  }
  MORVANE_TRY(parse_elem_into(input, t.elem, false));
  return Type(std::move(t));
}

// `&'a mut T`.
[[gnu::noinline]] ParseResult<Type> parse_reference_type(ParseStream& input) {
  TypeReference t;
  t.and_token = *input.parse_punct('&');
  if (input.peek_lifetime()) t.lifetime = *input.parse_lifetime();
  t.mut_token = input.try_keyword("mut");
  MORVANE_TRY(parse_elem_into(input, t.elem, false));
  return Type(std::move(t));
}

// `<T as Trait>::Item`, `<T>::Item`.
[[gnu::noinline]] ParseResult<Type> parse_qualified_type(ParseStream& input) {
  QSelf q;
  q.lt = *input.parse_punct('<');
  q.ty = MORVANE_TRY(parse_type(input));
  if (input.peek_keyword("as")) {
    q.as_token = *input.parse_keyword("as");
    q.trait_path = MORVANE_TRY(parse_path(input, PathStyle::Type));
  }
  q.gt = MORVANE_TRY(input.parse_punct('>'));
  TypePath t;
  t.qself = std::move(q);
  t.path.leading_colon = MORVANE_TRY(input.parse_punct2("::"));
  MORVANE_TRY(parse_path_segments_into(input, PathStyle::Type, t.path));
  return Type(std::move(t));
}

// `for<'a> fn(&'a u8)`, or `for<'a> Trait<'a> + Send`: a trait object without `dyn`.
[[gnu::noinline]] ParseResult<Type> parse_for_type(ParseStream& input, bool allow_plus) {
  BoundLifetimes bl = MORVANE_TRY(parse_bound_lifetimes(input));
  if (input.peek_keyword("fn") || input.peek_keyword("unsafe") || input.peek_keyword("extern"))
    return parse_bare_fn(input, std::move(bl));
  TypeParamBound first;
  first.trait.lifetimes = std::move(bl);
  first.trait.path = MORVANE_TRY(parse_path(input, PathStyle::Type));
  if (allow_plus && input.peek_punct('+')) return continue_trait_object(input, std::move(first));
  TypeTraitObject t;
  t.bounds.push_value(std::move(first));
  return Type(std::move(t));
}

// `impl Bounds`, `dyn Bounds`, and `?Sized + ...` without `dyn`.
[[gnu::noinline]] ParseResult<Type> parse_bounds_type(ParseStream& input, bool allow_plus) {
  if (input.peek_keyword("impl")) {
    TypeImplTrait t;
    t.impl_token = *input.parse_keyword("impl");
    t.bounds = MORVANE_TRY(parse_object_bounds(input, allow_plus));
    return Type(std::move(t));
  }
  TypeTraitObject t;
  t.dyn_token = input.try_keyword("dyn");
  t.bounds = MORVANE_TRY(parse_object_bounds(input, allow_plus));
  return Type(std::move(t));
}

// What no type starts with.
[[gnu::noinline]] Error type_error(const ParseStream& input) {
  if (input.peek_any_ident() && !input.cursor().ident()->first.is_raw()) {
    auto i = input.cursor().ident();
    return Error(i->first.span(), "expected type, found keyword " + quoted(i->first.text()));
  }
  return input.expected("type");
}

// A type that is not a path type, inside the nesting level its reader entered.
[[gnu::noinline]] ParseResult<Type> parse_other_type(ParseStream& input, bool allow_plus) {
  if (input.peek_group(Delimiter::None)) return parse_group_type(input);
  if (input.peek_group(Delimiter::Parenthesis)) return parse_paren_type(input, allow_plus);
  if (input.peek_group(Delimiter::Bracket)) return parse_bracket_type(input);
  if (input.peek_punct('!')) return Type(TypeNever{*input.parse_punct('!')});
  if (input.peek_keyword("_")) return Type(TypeInfer{*input.parse_keyword("_")});
  if (input.peek_punct('*')) return parse_ptr_type(input);
  if (input.peek_punct('&')) return parse_reference_type(input);
  if (input.peek_punct('<')) return parse_qualified_type(input);
  if (input.peek_keyword("for")) return parse_for_type(input, allow_plus);
  if (input.peek_keyword("fn") || input.peek_keyword("unsafe") || input.peek_keyword("extern"))
    return parse_bare_fn(input, std::nullopt);
  if (input.peek_keyword("impl") || input.peek_keyword("dyn") || input.peek_punct('?'))
    return parse_bounds_type(input, allow_plus);
  return unexpected(type_error(input));
}

}  // namespace

ParseResult<Type> parse_type(ParseStream& input) { return parse_type_impl(input, true); }
ParseResult<Type> parse_type_no_plus(ParseStream& input) { return parse_type_impl(input, false); }

// ---- generics ----

namespace {

ParseResult<Punctuated<Lifetime>> parse_lifetime_bounds(ParseStream& input) {
  Punctuated<Lifetime> bounds;
  while (input.peek_lifetime()) {
    bounds.push_value(*input.parse_lifetime());
    if (!input.peek_punct('+')) break;
    bounds.push_punct(*input.parse_punct('+'));
  }
  return bounds;
}

}  // namespace

ParseResult<GenericParam> parse_generic_param(ParseStream& input) {
  Attributes attrs = MORVANE_TRY(parse_node_attributes(input));
  Lookahead la = input.lookahead();
  if (la.lifetime()) {
    LifetimeParam p;
    p.attrs = std::move(attrs);
    p.lifetime = *input.parse_lifetime();
    if (input.peek_punct(':')) {
      p.colon = *input.parse_punct(':');
      p.bounds = MORVANE_TRY(parse_lifetime_bounds(input));
    }
    return GenericParam{std::move(p)};
  }
  if (la.ident()) {
    TypeParam p;
    p.attrs = std::move(attrs);
    p.ident = *input.parse_ident();
    if (input.peek_punct(':') && !input.peek_punct("::")) {
      p.colon = *input.parse_punct(':');
      p.bounds = MORVANE_TRY(parse_bounds(input));
    }
    if (input.peek_punct('=')) {
      p.eq = *input.parse_punct('=');
      p.default_type = MORVANE_TRY(parse_type(input));
    }
    return GenericParam{std::move(p)};
  }
  if (la.keyword("const")) {
    ConstParam p;
    p.attrs = std::move(attrs);
    p.const_token = *input.parse_keyword("const");
    p.ident = MORVANE_TRY(input.parse_ident());
    p.colon = MORVANE_TRY(input.parse_punct(':'));
    p.ty = MORVANE_TRY(parse_type(input));
    if (input.peek_punct('=')) {
      p.eq = *input.parse_punct('=');
      p.default_value = MORVANE_TRY(parse_const_tokens(input));
    }
    return GenericParam{std::move(p)};
  }
  return unexpected(la.error());
}

namespace {

// Into `g`, a default one in its place in the item.
ParseResult<void> parse_generics_into(ParseStream& input, Generics& g) {
  if (!input.peek_punct('<')) return {};
  g.lt = *input.parse_punct('<');
  while (!input.peek_punct('>')) {
    g.params.push_value(MORVANE_TRY(parse_generic_param(input)));
    std::optional<Punct> comma = MORVANE_TRY(parse_list_separator(input));
    if (!comma) break;
    g.params.push_punct(*comma);
  }
  g.gt = *input.parse_punct('>');
  return {};
}

}  // namespace

ParseResult<Generics> parse_generics(ParseStream& input) {
  return read_whole<Generics>(input, parse_generics_into);
}

ParseResult<WherePredicate> parse_where_predicate(ParseStream& input) {
  if (input.peek_lifetime()) {
    PredicateLifetime p;
    p.lifetime = *input.parse_lifetime();
    p.colon = MORVANE_TRY(input.parse_punct(':'));
    p.bounds = MORVANE_TRY(parse_lifetime_bounds(input));
    return WherePredicate{std::move(p)};
  }
  PredicateType p;
  if (input.peek_keyword("for")) p.lifetimes = MORVANE_TRY(parse_bound_lifetimes(input));
  p.bounded_ty = MORVANE_TRY(parse_type(input));
  p.colon = MORVANE_TRY(input.parse_punct(':'));
  p.bounds = MORVANE_TRY(parse_bounds(input));
  return WherePredicate{std::move(p)};
}

ParseResult<std::optional<WhereClause>> parse_where_clause(ParseStream& input) {
  if (!input.peek_keyword("where")) return std::optional<WhereClause>();
  WhereClause wc;
  wc.where_token = *input.parse_keyword("where");
  // Predicates up to what ends a where clause: a body, `;`, `=` or the end.
  while (!input.is_empty() && !input.peek_group(Delimiter::Brace) && !input.peek_punct(';') &&
         !input.peek_punct(',') && !input.peek_punct('=')) {
    wc.predicates.push_value(MORVANE_TRY(parse_where_predicate(input)));
    if (!input.peek_punct(',')) break;
    wc.predicates.push_punct(*input.parse_punct(','));
  }
  return std::optional<WhereClause>(std::move(wc));
}

// ---- fields and variants ----

namespace {

// Fields are read in place, into the list that holds them.
//
// Nearly every named field is `pub name: Type` or `name: Type` after its attributes: when those
// tokens are leaves of the stream they are tested by index (see `Cursor::leaf`), where the
// readers below step a cursor through each; anything else (a restriction `pub(crate)`, a
// none-delimited group, a keyword for a name, a missing `:`) is left to them, which read the
// same nodes or word the error.
bool read_plain_field_head(ParseStream& input, Field& f) {
  const Cursor c = input.cursor();
  const TokenTree* t = c.leaf(0);
  const Ident* word = t ? t->ident() : nullptr;
  if (!word) return false;
  std::size_t i = 0;
  if (!word->is_raw() && word->symbol() == kPub) {
    // `pub` then a name: no group follows, so no restriction.
    t = c.leaf(1);
    const Ident* name = t ? t->ident() : nullptr;
    if (!name) return false;
    f.vis.kind = Visibility::Kind::Public;
    f.vis.pub_token = *word;
    word = name;
    i = 1;
  }
  t = c.leaf(i + 1);
  if (!is_plain_ident(*word) || !t || !t->is_punct(':')) {
    f.vis = Visibility();  // the readers below read it again
    return false;
  }
  f.ident = *word;
  f.colon = *t->punct();
  input.set_cursor(c.after_leaves(i + 2));
  return true;
}

ParseResult<void> parse_named_field_into(ParseStream& input, Field& f) {
  MORVANE_TRY(parse_outer_attributes_into(input, f.attrs));
  if (!read_plain_field_head(input, f)) {
    MORVANE_TRY(parse_visibility_into(input, f.vis));
    f.ident = MORVANE_TRY(input.parse_ident());
    f.colon = MORVANE_TRY(input.parse_punct(':'));
  }
  return parse_type_into(input, f.ty, true);
}

ParseResult<void> parse_unnamed_field_into(ParseStream& input, Field& f) {
  MORVANE_TRY(parse_outer_attributes_into(input, f.attrs));
  MORVANE_TRY(parse_visibility_into(input, f.vis));
  return parse_type_into(input, f.ty, true);
}

// The fields of `g`, separated by `,`, into `fields` (an empty list: the list of the fields
// node, filled where it stays). A field takes at least `min_trees` trees of the group with its
// comma (`a: T,`, or `T,` in a tuple), so the list is allocated once for as many fields as the
// group could hold, rather than grown (a field is a large node to move) or sized by a count of
// the group's commas (a test of every tree); the room a struct's fields leave unused is a few
// hundred bytes a field, and it lives as long as the derive.
template <class F>
ParseResult<void> parse_field_list_into(ParsedGroup& g, Punctuated<Field>& fields,
                                        std::size_t min_trees, F&& field) {
  ParseStream& in = g.content;
  if (!in.is_empty()) {
    const std::size_t most = g.group->stream().size() / min_trees + 1;
    fields.reserve(most, most);
  }
  while (!in.is_empty()) {
    MORVANE_TRY(field(in, fields.emplace_value()));
    if (in.is_empty()) break;
    fields.push_punct(MORVANE_TRY(in.parse_punct(',')));
  }
  return {};
}

// Into `f`, a default one (the fields node in its place in the item).
ParseResult<void> parse_fields_named_into(ParseStream& input, FieldsNamed& f) {
  ParsedGroup g = MORVANE_TRY(input.parse_group(Delimiter::Brace));
  f.brace = g.span;
  return parse_field_list_into(g, f.named, 4, parse_named_field_into);
}

ParseResult<void> parse_fields_unnamed_into(ParseStream& input, FieldsUnnamed& f) {
  ParsedGroup g = MORVANE_TRY(input.parse_group(Delimiter::Parenthesis));
  f.paren = g.span;
  return parse_field_list_into(g, f.unnamed, 2, parse_unnamed_field_into);
}

}  // namespace

ParseResult<Field> parse_named_field(ParseStream& input) {
  return read_whole<Field>(input, parse_named_field_into);
}

ParseResult<Field> parse_unnamed_field(ParseStream& input) {
  return read_whole<Field>(input, parse_unnamed_field_into);
}

ParseResult<FieldsNamed> parse_fields_named(ParseStream& input) {
  return read_whole<FieldsNamed>(input, parse_fields_named_into);
}

ParseResult<FieldsUnnamed> parse_fields_unnamed(ParseStream& input) {
  return read_whole<FieldsUnnamed>(input, parse_fields_unnamed_into);
}

ParseResult<Variant> parse_variant(ParseStream& input) {
  Variant v;
  v.attrs = MORVANE_TRY(parse_node_attributes(input));
  v.ident = MORVANE_TRY(input.parse_ident());
  if (input.peek_group(Delimiter::Brace)) {
    MORVANE_TRY(parse_fields_named_into(input, v.fields.value.emplace<FieldsNamed>()));
  } else if (input.peek_group(Delimiter::Parenthesis)) {
    MORVANE_TRY(parse_fields_unnamed_into(input, v.fields.value.emplace<FieldsUnnamed>()));
  }
  if (input.peek_punct('=')) {
    v.eq = *input.parse_punct('=');
    v.discriminant = MORVANE_TRY(parse_expr(input));
  }
  return v;
}

// ---- items ----

namespace {

// The name, generics and where clause of an enum or union, up to its brace body, which must
// come next: anything else is "expected `where` or curly braces" (just the braces once a
// where clause has been read).
ParseResult<void> parse_braced_item_head(ParseStream& input, DeriveInput& d) {
  d.ident = MORVANE_TRY(input.parse_ident());
  MORVANE_TRY(parse_generics_into(input, d.generics));
  d.generics.where_clause = MORVANE_TRY(parse_where_clause(input));
  if (input.peek_group(Delimiter::Brace)) return {};
  Lookahead body = input.lookahead();
  if (!d.generics.where_clause) body.keyword("where");
  body.group(Delimiter::Brace);
  return unexpected(body.error());
}

}  // namespace

namespace {

// Into `d`, a default one: the item is read where it stays (the caller's result), its data and
// fields made in their places, so no large node is moved on the way up.
ParseResult<void> parse_derive_input_into(ParseStream& input, DeriveInput& d) {
  MORVANE_TRY(parse_outer_attributes_into(input, d.attrs));
  MORVANE_TRY(parse_visibility_into(input, d.vis));
  Lookahead la = input.lookahead();
  bool is_union = input.peek_keyword("union") && input.peek_cursor(1).ident().has_value();
  // The item keywords by their symbols (no text compared); `la.peek` records them under the
  // names `Lookahead::keyword` gives.
  constexpr Symbol kStruct = Symbol::reserved("struct");
  constexpr Symbol kEnum = Symbol::reserved("enum");
  if (la.peek(input.peek_keyword(kStruct), "`struct`")) {
    DataStruct& s = std::get<DataStruct>(d.data);  // the default alternative
    s.struct_token = *input.cursor().peek_ident();
    input.set_cursor(input.cursor().after_token());
    d.ident = MORVANE_TRY(input.parse_ident());
    MORVANE_TRY(parse_generics_into(input, d.generics));
    d.generics.where_clause = MORVANE_TRY(parse_where_clause(input));
    // The body: the lookahead that words the error is only made when none of the forms is
    // there (it names them in this order).
    bool no_where = !d.generics.where_clause;
    if (no_where && input.peek_group(Delimiter::Parenthesis)) {
      MORVANE_TRY(parse_fields_unnamed_into(input, s.fields.value.emplace<FieldsUnnamed>()));
      d.generics.where_clause = MORVANE_TRY(parse_where_clause(input));
      Lookahead end = input.lookahead();
      if (!d.generics.where_clause) end.keyword("where");
      if (!end.punct(';')) return unexpected(end.error());
      s.semi = *input.parse_punct(';');
    } else if (input.peek_group(Delimiter::Brace)) {
      MORVANE_TRY(parse_fields_named_into(input, s.fields.value.emplace<FieldsNamed>()));
    } else if (input.peek_punct(';')) {
      s.semi = *input.parse_punct(';');
    } else {
      Lookahead body = input.lookahead();
      if (no_where) {
        body.keyword("where");
        body.group(Delimiter::Parenthesis);
      }
      body.group(Delimiter::Brace);
      body.punct(';');
      return unexpected(body.error());
    }
    return {};
  }
  if (la.peek(input.peek_keyword(kEnum), "`enum`")) {
    DataEnum& e = d.data.emplace<DataEnum>();
    e.enum_token = *input.parse_keyword("enum");
    MORVANE_TRY(parse_braced_item_head(input, d));
    ParsedGroup g = *input.parse_group(Delimiter::Brace);
    e.brace = g.span;
    while (!g.content.is_empty()) {
      e.variants.push_value(MORVANE_TRY(parse_variant(g.content)));
      if (g.content.is_empty()) break;
      e.variants.push_punct(MORVANE_TRY(g.content.parse_punct(',')));
    }
    return {};
  }
  if (la.peek(is_union, "`union`")) {
    DataUnion& u = d.data.emplace<DataUnion>();
    u.union_token = *input.parse_keyword("union");
    MORVANE_TRY(parse_braced_item_head(input, d));
    return parse_fields_named_into(input, u.fields);
  }
  return unexpected(la.error());
}

}  // namespace

ParseResult<DeriveInput> parse_derive_input(ParseStream& input) {
  return read_whole<DeriveInput>(input, parse_derive_input_into);
}

namespace {

// After `impl`: does `<` open the impl's generics, or a qualified self type `<T as X>::Y`?
bool impl_has_generics(const ParseStream& input) {
  if (!input.peek_punct('<')) return false;
  Cursor c = input.peek_cursor(1);
  if (cursor_punct(c, '>') || cursor_punct(c, '#') || cursor_after_lifetime(c)) return true;
  if (cursor_keyword(c, "const")) return true;
  auto i = c.ident();
  if (!i || !is_plain_ident(i->first)) return false;
  Cursor n = i->second;
  return cursor_punct(n, '>') || cursor_punct(n, ',') || cursor_single_colon(n) ||
         cursor_single_eq(n);
}

}  // namespace

ParseResult<ItemImpl> parse_item_impl(ParseStream& input) {
  ItemImpl item;
  item.attrs = MORVANE_TRY(parse_node_attributes(input));
  if (input.peek_keyword("default") && (cursor_keyword(input.peek_cursor(1), "impl") ||
                                        cursor_keyword(input.peek_cursor(1), "unsafe")))
    item.default_token = *input.parse_any_ident();
  item.unsafe_token = input.try_keyword("unsafe");
  item.impl_token = MORVANE_TRY(input.parse_keyword("impl"));
  if (impl_has_generics(input)) item.generics = MORVANE_TRY(parse_generics(input));
  item.bang = input.try_punct('!');
  Type first = MORVANE_TRY(parse_type(input));
  if (input.peek_keyword("for")) {
    TypePath* path = first.as_path();
    if (!path || path->qself) return unexpected(Error(first.span(), "expected a trait path"));
    item.trait_path = std::move(path->path);
    item.for_token = *input.parse_keyword("for");
    item.self_ty = MORVANE_TRY(parse_type(input));
  } else {
    if (item.bang) return unexpected(input.expected(quoted("for")));
    item.self_ty = std::move(first);
  }
  item.generics.where_clause = MORVANE_TRY(parse_where_clause(input));
  if (!input.peek_group(Delimiter::Brace)) {
    Lookahead la = input.lookahead();
    if (!item.generics.where_clause) la.keyword("where");
    la.group(Delimiter::Brace);
    return unexpected(la.error());
  }
  ParsedGroup body = *input.parse_group(Delimiter::Brace);
  item.brace = body.span;
  item.body = body.group->stream();
  return item;
}

// ---- entry points ----

// The item is read into the result itself (made with a default item in place, returned by
// name from one exit): a derive input is a large node, and each move of it costs about as much
// as reading a field.
ParseResult<DeriveInput> parse_derive_input(const TokenStream& tokens) {
  TokenBuffer buffer(tokens);
  ParseStream input(buffer);
  ParseResult<DeriveInput> result(std::in_place);
  ParseResult<void> read = parse_derive_input_into(input, *result);
  if (read) read = input.expect_end();
  if (!read) result = unexpected(std::move(read).error());
  return result;
}

ParseResult<ItemImpl> parse_item_impl(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) { return parse_item_impl(s); });
}

ParseResult<Type> parse_type(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) { return parse_type(s); });
}

ParseResult<Path> parse_path(const TokenStream& tokens, PathStyle style) {
  return parse_all(tokens, [style](ParseStream& s) { return parse_path(s, style); });
}

ParseResult<Generics> parse_generics(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) -> ParseResult<Generics> {
    Generics g = MORVANE_TRY(parse_generics(s));
    g.where_clause = MORVANE_TRY(parse_where_clause(s));
    return g;
  });
}

ParseResult<std::vector<Attribute>> parse_outer_attributes(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) { return parse_outer_attributes(s); });
}

ParseResult<Punctuated<WherePredicate>> parse_where_predicates(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) -> ParseResult<Punctuated<WherePredicate>> {
    Punctuated<WherePredicate> out;
    while (!s.is_empty()) {
      out.push_value(MORVANE_TRY(parse_where_predicate(s)));
      if (s.is_empty()) break;
      out.push_punct(MORVANE_TRY(s.parse_punct(',')));
    }
    return out;
  });
}

}  // namespace morvane::syntax
