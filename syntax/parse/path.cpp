// Paths and their generic arguments, the lookahead the grammar shares, and a short name read
// as a path.
//
// Paths are read in place: the segment, the arguments and the path itself are filled where
// they end up (the path of a path type in its payload).
#include "syntax/expr.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse/grammar.hpp"

namespace morvane::syntax {

using namespace grammar;

namespace {

constexpr Symbol kDyn = Symbol::keyword("dyn");
constexpr Symbol kTrue = Symbol::keyword("true");
constexpr Symbol kFalse = Symbol::keyword("false");

}  // namespace

// ---- shared lookahead ----

namespace grammar {

// True at the `:` of `T: Copy`, false at `T::U`. Two colons with a space between them are not
// joint, so the first counts as single.
bool cursor_single_colon(Cursor c) {
  const Punct* a = c.peek_punct();
  return a && a->as_char() == ':' && !cursor_colon2(c);
}

// A joint `=` may still stand alone: in `Item=&T` it is joint with `&` and passes. Only a
// following `=` or `>` makes it part of a longer operator.
bool cursor_single_eq(Cursor c) {
  const Punct* a = c.peek_punct();
  if (!a || a->as_char() != '=') return false;
  if (!a->is_joint()) return true;
  const Punct* b = c.after_token().peek_punct();
  return !(b && (b->as_char() == '=' || b->as_char() == '>'));
}

// A raw identifier never matches, so `r#const` stays a name.
bool cursor_keyword(Cursor c, std::string_view kw) {
  const Ident* i = c.peek_ident();
  return i && !i->is_raw() && i->text() == kw;
}

// A lifetime is two tokens, a joint `'` and an identifier. The cursor returned is past both, so
// the caller can test what follows the lifetime without reading it.
std::optional<Cursor> cursor_after_lifetime(Cursor c) {
  const Punct* p = c.peek_punct();
  if (!p || p->as_char() != '\'' || !p->is_joint()) return std::nullopt;
  Cursor name = c.after_token();
  if (!name.peek_ident()) return std::nullopt;
  return name.after_token();
}

bool segment_ident(const Ident& i, Edition edition) {
  return is_plain_ident(i, edition) || i.symbol().is_path_keyword();
}

ParseResult<Ident> parse_segment_ident(ParseStream& input) {
  const Ident* i = input.cursor().peek_ident();
  if (i && segment_ident(*i, input.edition())) {
    input.set_cursor(input.cursor().after_token());
    return *i;
  }
  return input.parse_ident();  // the error
}

std::optional<Punct2> try_colon2(ParseStream& input) {
  if (!cursor_colon2(input.cursor())) return std::nullopt;
  return *input.parse_punct2("::");
}

// An empty result means that `>` is next and still unread; callers dereference `parse_punct('>')`
// on the strength of that. In `<A B>` the stream is at `B`, and the error names `,` and `>`.
ParseResult<std::optional<Punct>> parse_list_separator(ParseStream& input) {
  if (input.peek_punct('>')) return std::optional<Punct>();
  if (std::optional<Punct> comma = input.try_punct(',')) return comma;
  Lookahead la = input.lookahead();
  la.punct(',');
  la.punct('>');
  return unexpected(la.error());
}

ParseResult<Expr> parse_const_tokens(ParseStream& input) {
  TokenStream tokens =
      input.take_until([](const ParseStream& s) { return s.peek_punct(',') || s.peek_punct('>'); });
  if (tokens.empty()) return unexpected(input.expected("expression"));
  // The end of the taken tokens is reported where the argument ended.
  TokenBuffer buffer(std::move(tokens), input.span());
  ParseStream sub = input.sub_stream(buffer);
  MORVANE_TRY_ASSIGN(Expr expr, parse_expr(sub));
  MORVANE_TRY(sub.expect_end());
  return expr;
}

// A plain name is not counted, so `N` in `Foo<N>` is read as a type path even if it names a
// constant. A `-` needs a literal straight after it: `-1` passes, `-x` does not.
bool peek_const_argument(const ParseStream& input) {
  if (input.peek_literal() || input.peek_group(Delimiter::Brace)) return true;
  if (input.peek_keyword(kTrue) || input.peek_keyword(kFalse)) return true;
  if (input.peek_punct('-')) return input.peek_cursor(1).literal().has_value();
  return false;
}

}  // namespace grammar

namespace {

// `dyn` that starts a trait object. It is a keyword from 2018 on. In a stream read as 2015's,
// where it is an identifier, it is the keyword as the compiler reads it there: before what can
// start a bound (a path segment, a lifetime, `?`, `for`, `(`), unless a path goes on (`dyn::T`,
// `dyn<T>`). Before `~` and `const`, which a 2015 crate cannot write after a path, it is the
// keyword of a later edition's crate.
bool peek_dyn(const ParseStream& input) {
  if (!input.peek_keyword(kDyn)) return false;
  if (kDyn.is_keyword(input.edition())) return true;
  Cursor next = input.peek_cursor(1);
  if (const Ident* i = next.peek_ident())
    return segment_ident(*i, input.edition()) || cursor_keyword(next, "for") ||
           cursor_keyword(next, "const");
  return cursor_after_lifetime(next) || cursor_punct(next, '?') || cursor_punct(next, '~') ||
         next.peek_group(Delimiter::Parenthesis);
}

}  // namespace

bool peek_path_start(const ParseStream& input) {
  Cursor c = input.cursor();
  if (cursor_colon2(c)) return true;
  const Ident* i = c.peek_ident();
  return i && segment_ident(*i, input.edition()) && !peek_dyn(input);
}

// ---- generic arguments ----

namespace {

// Declared ahead because lists and arguments read each other: an argument's path can carry a list
// of its own.
ParseResult<void> parse_generic_argument_into(ParseStream& input, GenericArgument& arg);

ParseResult<void> parse_angle_bracketed_args_into(ParseStream& input, bool turbofish,
                                                  AngleBracketedGenericArguments& args) {
  MORVANE_TRY_ASSIGN(NestingGuard guard, input.enter_nested());
  if (turbofish) {
    MORVANE_TRY_ASSIGN(args.colon2, input.parse_punct2("::"));
  }
  MORVANE_TRY_ASSIGN(args.lt, input.parse_punct('<'));
  while (!input.peek_punct('>')) {
    MORVANE_TRY(parse_generic_argument_into(input, args.args.emplace_value()));
    MORVANE_TRY_ASSIGN(std::optional<Punct> comma, parse_list_separator(input));
    if (!comma) break;
    args.args.push_punct(*comma);
  }
  args.gt = *input.parse_punct('>');
  return {};
}

// `(A, B) -> C` of the `Fn` traits.
ParseResult<ParenthesizedGenericArguments> parse_parenthesized_args(ParseStream& input) {
  ParenthesizedGenericArguments args;
  MORVANE_TRY_ASSIGN(ParsedGroup g, input.parse_group(Delimiter::Parenthesis));
  args.paren = g.span;
  while (!g.content.is_empty()) {
    MORVANE_TRY_ASSIGN(auto value, parse_type(g.content));
    args.inputs.push_value(std::move(value));
    if (g.content.is_empty()) break;
    MORVANE_TRY_ASSIGN(auto punct, g.content.parse_punct(','));
    args.inputs.push_punct(std::move(punct));
  }
  MORVANE_TRY_ASSIGN(args.output, parse_return_type(input));
  return args;
}

// The arguments of a segment whose identifier is read, if any: `::<...>` (`<...>` in a type),
// or `(...) -> R` in a type.
ParseResult<void> parse_segment_arguments(ParseStream& input, PathStyle style,
                                          PathSegment& segment) {
  if (style == PathStyle::Mod) return {};
  bool turbofish = input.peek_punct("::") && cursor_punct(input.peek_cursor(2), '<');
  // `<=` after a name is a comparison, not arguments.
  bool angle = style == PathStyle::Type && input.peek_punct('<') && !input.peek_punct("<=");
  if (turbofish || angle) {
    segment.arguments.kind = PathArguments::Kind::AngleBracketed;
    return parse_angle_bracketed_args_into(input, turbofish,
                                           segment.arguments.angle_bracketed.emplace());
  }
  if (style == PathStyle::Type && input.peek_group(Delimiter::Parenthesis)) {
    segment.arguments.kind = PathArguments::Kind::Parenthesized;
    MORVANE_TRY_ASSIGN(segment.arguments.parenthesized, parse_parenthesized_args(input));
  }
  return {};
}

ParseResult<void> parse_path_segment_into(ParseStream& input, PathStyle style,
                                          PathSegment& segment) {
  MORVANE_TRY_ASSIGN(segment.ident, parse_segment_ident(input));
  return parse_segment_arguments(input, style, segment);
}

// After a name and its arguments in `first` (the first segment of `arg.ty`), at `=` or `:`:
// an associated item constraint, read into `arg`, if it is one (true), else nothing read.
ParseResult<bool> parse_assoc_argument(ParseStream& input, GenericArgument& arg,
                                       PathSegment& first) {
  if (first.arguments.kind == PathArguments::Kind::Parenthesized) return false;
  if (cursor_single_eq(input.cursor())) {
    AssocArgument assoc;
    assoc.ident = first.ident;
    assoc.generics = std::move(first.arguments.angle_bracketed);
    arg.ty = Type();
    assoc.eq = *input.parse_punct('=');
    arg.assoc = std::move(assoc);
    if (peek_const_argument(input)) {
      arg.kind = GenericArgument::Kind::AssocConst;
      MORVANE_TRY_ASSIGN(arg.expr, parse_const_tokens(input));
    } else {
      arg.kind = GenericArgument::Kind::AssocType;
      MORVANE_TRY_ASSIGN(arg.ty, parse_type(input));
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
    MORVANE_TRY_ASSIGN(assoc.bounds, parse_bounds(input));
    arg.assoc = std::move(assoc);
    return true;
  }
  return false;
}

// Into `arg`, a default one (so of kind `Type`).
ParseResult<void> parse_generic_argument_into(ParseStream& input, GenericArgument& arg) {
  // `Item = T`, `Item<'a> = T`, `N = 3`, `Item: Bound`, or a type path that starts with the
  // same name and arguments. The segment is read once into the path type, not tried and read
  // again, so nested arguments cost linear time; the associated forms take its parts out.
  if (const Ident* ident = input.cursor().peek_ident();
      ident && is_plain_ident(*ident, input.edition()) && !peek_dyn(input)) {
    Path& path = arg.ty.emplace_path().path;
    MORVANE_TRY(parse_path_segment_into(input, PathStyle::Type, path.segments.emplace_value()));
    MORVANE_TRY_ASSIGN(bool associated, parse_assoc_argument(input, arg, path.segments.front()));
    if (associated) return {};
    arg.kind = GenericArgument::Kind::Type;
    MORVANE_TRY(continue_path_into(input, PathStyle::Type, path));
    return finish_path_type(input, arg.ty, true);
  }
  if (auto after = cursor_after_lifetime(input.cursor()); after && !cursor_punct(*after, '+')) {
    arg.kind = GenericArgument::Kind::Lifetime;
    arg.lifetime = *input.parse_lifetime();
    return {};
  }
  if (peek_const_argument(input)) {
    arg.kind = GenericArgument::Kind::Const;
    MORVANE_TRY_ASSIGN(arg.expr, parse_const_tokens(input));
    return {};
  }
  arg.kind = GenericArgument::Kind::Type;
  return parse_type_into(input, arg.ty, true);
}

}  // namespace

// `turbofish` true makes the `::` before `<` required; with false the list has to start at the
// `<`.
ParseResult<AngleBracketedGenericArguments> parse_angle_bracketed_args(ParseStream& input,
                                                                       bool turbofish) {
  return read_whole<AngleBracketedGenericArguments>(
      input, [turbofish](ParseStream& in, AngleBracketedGenericArguments& args) {
        return parse_angle_bracketed_args_into(in, turbofish, args);
      });
}

ParseResult<GenericArgument> parse_generic_argument(ParseStream& input) {
  return read_whole<GenericArgument>(input, parse_generic_argument_into);
}

// ---- paths ----

namespace grammar {

// `path` must already end in a segment, since a separator is pushed first. After each `::` a
// segment is required, so `a::` is an error.
ParseResult<void> continue_path_into(ParseStream& input, PathStyle style, Path& path) {
  while (cursor_colon2(input.cursor())) {
    path.segments.push_punct(*input.parse_punct2("::"));
    MORVANE_TRY(parse_path_segment_into(input, style, path.segments.emplace_value()));
  }
  return {};
}

ParseResult<void> parse_path_segments_into(ParseStream& input, PathStyle style, Path& path) {
  MORVANE_TRY(parse_path_segment_into(input, style, path.segments.emplace_value()));
  return continue_path_into(input, style, path);
}

// The leading `::` is kept in its own field, so the segment list starts with a segment and its
// separators stand only between segments.
ParseResult<void> parse_path_into(ParseStream& input, PathStyle style, Path& path) {
  path.leading_colon = try_colon2(input);
  return parse_path_segments_into(input, style, path);
}

}  // namespace grammar

ParseResult<Path> parse_path(ParseStream& input, PathStyle style) {
  return read_whole<Path>(
      input, [style](ParseStream& in, Path& path) { return parse_path_into(in, style, path); });
}

ParseResult<Path> parse_path(const TokenStream& tokens, PathStyle style) {
  return parse_all(tokens, [style](ParseStream& s) { return parse_path(s, style); });
}

// Text that does not lex gives kind `Lex`, and tokens that are not a path give `Syntax`. The `Mod`
// style takes names only, so `a::b` is read but `b<T>` has no place here.
Expected<Path, PathStrError> parse_path_str(std::string_view text) {
  LexResult tokens = lex_str(text);
  if (!tokens) return unexpected(PathStrError{PathStrError::Kind::Lex, tokens.error().message});
  ParseResult<Path> path = parse_path(*tokens, PathStyle::Mod);
  if (!path) return unexpected(PathStrError{PathStrError::Kind::Syntax, path.error().message()});
  // The two result types differ in their error, so the path is moved out of one and into the
  // other.
  return std::move(path).value();
}

}  // namespace morvane::syntax
