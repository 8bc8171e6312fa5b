// Types and the bounds of trait objects, `impl` types and where predicates.
//
// A type enters one level of nesting (see `ParseStream::enter_nested`) and is read into its
// place. The forms other than a path type are each read by a function of their own, so that a
// level of nesting costs the stack of its form alone, not of every form's locals together.
#include "syntax/expr.hpp"
#include "syntax/parse/grammar.hpp"

namespace morvane::syntax {

using namespace grammar;

// ---- bounds ----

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
    MORVANE_TRY_ASSIGN(tb.const_token, input.parse_keyword("const"));
  } else if (input.peek_keyword("const")) {
    tb.const_token = *input.parse_keyword("const");
  }
  tb.question = input.try_punct('?');
  if (input.peek_keyword("for")) {
    MORVANE_TRY_ASSIGN(tb.lifetimes, parse_bound_lifetimes(input));
  }
  if (!peek_path_start(input)) return unexpected(input.expected("trait bound"));
  MORVANE_TRY_ASSIGN(tb.path, parse_path(input, PathStyle::Type));
  return tb;
}

// `use<'a, T>`: kept as written.
ParseResult<TokenStream> parse_precise_capture(ParseStream& input) {
  std::vector<TokenTree> trees;
  trees.push_back(*input.parse_keyword("use"));
  MORVANE_TRY_ASSIGN(auto item, input.parse_punct('<'));
  trees.push_back(std::move(item));
  while (!input.peek_punct('>')) {
    if (input.peek_lifetime()) {
      Lifetime l = *input.parse_lifetime();
      trees.push_back(l.apostrophe);
      trees.push_back(l.ident);
    } else {
      MORVANE_TRY_ASSIGN(auto item, parse_segment_ident(input));
      trees.push_back(std::move(item));
    }
    if (input.peek_punct('>')) break;
    MORVANE_TRY_ASSIGN(auto item, input.parse_punct(','));
    trees.push_back(std::move(item));
  }
  trees.push_back(*input.parse_punct('>'));
  return TokenStream(std::move(trees));
}

}  // namespace

ParseResult<TypeParamBound> parse_type_param_bound(ParseStream& input) {
  MORVANE_TRY_ASSIGN(NestingGuard guard, input.enter_nested());
  TypeParamBound b;
  if (input.peek_lifetime()) {
    b.kind = TypeParamBound::Kind::Lifetime;
    b.lifetime = *input.parse_lifetime();
    return b;
  }
  if (input.peek_keyword("use") && cursor_punct(input.peek_cursor(1), '<')) {
    b.kind = TypeParamBound::Kind::Verbatim;
    MORVANE_TRY_ASSIGN(b.verbatim, parse_precise_capture(input));
    return b;
  }
  b.kind = TypeParamBound::Kind::Trait;
  if (input.peek_group(Delimiter::Parenthesis)) {
    MORVANE_TRY_ASSIGN(ParsedGroup g, input.parse_group(Delimiter::Parenthesis));
    MORVANE_TRY_ASSIGN(b.trait, parse_trait_bound(g.content));
    MORVANE_TRY(g.content.expect_end());
    b.trait.paren = g.span;
    return b;
  }
  MORVANE_TRY_ASSIGN(b.trait, parse_trait_bound(input));
  return b;
}

namespace {

ParseResult<Bounds> parse_bounds_impl(ParseStream& input, bool allow_plus) {
  Bounds bounds;
  while (peek_bound_start(input)) {
    MORVANE_TRY_ASSIGN(auto value, parse_type_param_bound(input));
    bounds.push_value(std::move(value));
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
  MORVANE_TRY_ASSIGN(rt.ty, parse_type_no_plus(input));
  return rt;
}

namespace {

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
  MORVANE_TRY_ASSIGN(Bounds rest, parse_bounds_impl(input, true));
  for (std::size_t i = 0; i < rest.size(); ++i) {
    t.bounds.push_value(std::move(rest[i]));
    if (const Punct* p = rest.punct_after(i)) t.bounds.push_punct(*p);
  }
  return Type(std::move(t));
}

// A type into `elem` (a new one), the element of a type that holds one: read in place, so a
// level of nesting holds no type of its own on the stack.
ParseResult<void> parse_elem_into(ParseStream& input, Box<Type>& elem, bool allow_plus) {
  return parse_type_into(input, elem.emplace(), allow_plus);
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
  MORVANE_TRY_ASSIGN(t.fn_token, input.parse_keyword("fn"));
  MORVANE_TRY_ASSIGN(ParsedGroup g, input.parse_group(Delimiter::Parenthesis));
  t.delim = g.span;
  ParseStream& in = g.content;
  while (!in.is_empty()) {
    Attributes attrs;
    MORVANE_TRY(parse_outer_attributes_into(in, attrs));
    std::optional<std::pair<Ident, Punct>> name;
    auto i = in.cursor().ident();
    if (i && (is_plain_ident(i->first, in.edition()) || i->first.text() == "_") &&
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
    MORVANE_TRY_ASSIGN(arg.ty, parse_type(in));
    t.inputs.push_value(std::move(arg));
    if (in.is_empty()) break;
    MORVANE_TRY_ASSIGN(auto punct, in.parse_punct(','));
    t.inputs.push_punct(std::move(punct));
  }
  MORVANE_TRY_ASSIGN(t.output, parse_return_type(input));
  return Type(std::move(t));
}

// The forms of a type that is not a path type, each in a function of its own: the recursion of
// a nested type goes through one of them, so a level of nesting costs the stack of that form
// alone, not of every form's locals together.

// A type inside a none-delimited group, as a macro's substitution hands it over.
[[gnu::noinline]] ParseResult<Type> parse_group_type(ParseStream& input) {
  MORVANE_TRY_ASSIGN(ParsedGroup g, input.parse_group(Delimiter::None));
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
    MORVANE_TRY_ASSIGN(auto punct, content.parse_punct(','));
    t.elems.push_punct(std::move(punct));
    if (content.is_empty()) break;
    MORVANE_TRY(parse_type_into(content, t.elems.emplace_value(), true));
  }
  return Type(std::move(t));
}

// `()`, `(T)`, `(A, B)`, and `(Trait) + Send`.
[[gnu::noinline]] ParseResult<Type> parse_paren_type(ParseStream& input, bool allow_plus) {
  MORVANE_TRY_ASSIGN(ParsedGroup g, input.parse_group(Delimiter::Parenthesis));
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
  MORVANE_TRY_ASSIGN(t.len, parse_expr(content));
  MORVANE_TRY(content.expect_end());
  return Type(std::move(t));
}

// `[T]` and `[T; N]`.
[[gnu::noinline]] ParseResult<Type> parse_bracket_type(ParseStream& input) {
  MORVANE_TRY_ASSIGN(ParsedGroup g, input.parse_group(Delimiter::Bracket));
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
  MORVANE_TRY_ASSIGN(q.ty, parse_type(input));
  if (input.peek_keyword("as")) {
    q.as_token = *input.parse_keyword("as");
    MORVANE_TRY_ASSIGN(q.trait_path, parse_path(input, PathStyle::Type));
  }
  MORVANE_TRY_ASSIGN(q.gt, input.parse_punct('>'));
  TypePath t;
  t.qself = std::move(q);
  MORVANE_TRY_ASSIGN(t.path.leading_colon, input.parse_punct2("::"));
  MORVANE_TRY(parse_path_segments_into(input, PathStyle::Type, t.path));
  return Type(std::move(t));
}

// `for<'a> fn(&'a u8)`, or `for<'a> Trait<'a> + Send`: a trait object without `dyn`.
[[gnu::noinline]] ParseResult<Type> parse_for_type(ParseStream& input, bool allow_plus) {
  MORVANE_TRY_ASSIGN(BoundLifetimes bl, parse_bound_lifetimes(input));
  if (input.peek_keyword("fn") || input.peek_keyword("unsafe") || input.peek_keyword("extern"))
    return parse_bare_fn(input, std::move(bl));
  TypeParamBound first;
  first.trait.lifetimes = std::move(bl);
  MORVANE_TRY_ASSIGN(first.trait.path, parse_path(input, PathStyle::Type));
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
    MORVANE_TRY_ASSIGN(t.bounds, parse_object_bounds(input, allow_plus));
    return Type(std::move(t));
  }
  TypeTraitObject t;
  t.dyn_token = input.try_keyword("dyn");
  MORVANE_TRY_ASSIGN(t.bounds, parse_object_bounds(input, allow_plus));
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

namespace grammar {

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
    MORVANE_TRY_ASSIGN(t, continue_trait_object(input, std::move(first)));
  }
  return {};
}

ParseResult<void> parse_type_into(ParseStream& input, Type& out, bool allow_plus) {
  MORVANE_TRY_ASSIGN(NestingGuard guard, input.enter_nested());
  // No other form starts with `::` or a segment identifier; a none-delimited group is tested
  // first, as the path tests look through such a group.
  if (!input.peek_group(Delimiter::None) && peek_path_start(input)) {
    MORVANE_TRY(parse_path_into(input, PathStyle::Type, out.emplace_path().path));
    return finish_path_type(input, out, allow_plus);
  }
  MORVANE_TRY_ASSIGN(out, parse_other_type(input, allow_plus));
  return {};
}

}  // namespace grammar

ParseResult<Type> parse_type(ParseStream& input) {
  return read_whole<Type>(input,
                          [](ParseStream& in, Type& t) { return parse_type_into(in, t, true); });
}

ParseResult<Type> parse_type_no_plus(ParseStream& input) {
  return read_whole<Type>(input,
                          [](ParseStream& in, Type& t) { return parse_type_into(in, t, false); });
}

ParseResult<Type> parse_type(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) { return parse_type(s); });
}

}  // namespace morvane::syntax
