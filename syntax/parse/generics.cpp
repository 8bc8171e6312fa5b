// Generic parameters, where clauses and the `for<'a>` of higher-ranked bounds.
#include "syntax/parse/grammar.hpp"

namespace morvane::syntax {

using namespace grammar;

ParseResult<BoundLifetimes> parse_bound_lifetimes(ParseStream& input) {
  BoundLifetimes bl;
  MORVANE_TRY_ASSIGN(bl.for_token, input.parse_keyword("for"));
  MORVANE_TRY_ASSIGN(bl.lt, input.parse_punct('<'));
  while (!input.peek_punct('>')) {
    LifetimeParam p;
    MORVANE_TRY(parse_outer_attributes_into(input, p.attrs));
    MORVANE_TRY_ASSIGN(p.lifetime, input.parse_lifetime());
    if (input.peek_punct(':')) {
      p.colon = *input.parse_punct(':');
      while (input.peek_lifetime()) {
        p.bounds.push_value(*input.parse_lifetime());
        if (!input.peek_punct('+')) break;
        p.bounds.push_punct(*input.parse_punct('+'));
      }
    }
    bl.lifetimes.push_value(GenericParam{std::move(p)});
    MORVANE_TRY_ASSIGN(std::optional<Punct> comma, parse_list_separator(input));
    if (!comma) break;
    bl.lifetimes.push_punct(*comma);
  }
  bl.gt = *input.parse_punct('>');
  return bl;
}

// ---- generics ----

namespace {

// Reads `'a + 'b` and stops at the first token that is not a lifetime. No bounds at all, or a `+`
// after the last one, is accepted, so `'a:` gives a colon with an empty list.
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
  Attributes attrs;
  MORVANE_TRY(parse_outer_attributes_into(input, attrs));
  Lookahead la = input.lookahead();
  if (la.lifetime()) {
    LifetimeParam p;
    p.attrs = std::move(attrs);
    p.lifetime = *input.parse_lifetime();
    if (input.peek_punct(':')) {
      p.colon = *input.parse_punct(':');
      MORVANE_TRY_ASSIGN(p.bounds, parse_lifetime_bounds(input));
    }
    return GenericParam{std::move(p)};
  }
  if (la.ident()) {
    TypeParam p;
    p.attrs = std::move(attrs);
    p.ident = *input.parse_ident();
    if (input.peek_punct(':') && !input.peek_punct("::")) {
      p.colon = *input.parse_punct(':');
      MORVANE_TRY_ASSIGN(p.bounds, parse_bounds(input));
    }
    if (input.peek_punct('=')) {
      p.eq = *input.parse_punct('=');
      MORVANE_TRY_ASSIGN(p.default_type, parse_type(input));
    }
    return GenericParam{std::move(p)};
  }
  if (la.keyword("const")) {
    ConstParam p;
    p.attrs = std::move(attrs);
    p.const_token = *input.parse_keyword("const");
    MORVANE_TRY_ASSIGN(p.ident, input.parse_ident());
    MORVANE_TRY_ASSIGN(p.colon, input.parse_punct(':'));
    MORVANE_TRY_ASSIGN(p.ty, parse_type(input));
    if (input.peek_punct('=')) {
      p.eq = *input.parse_punct('=');
      MORVANE_TRY_ASSIGN(p.default_value, parse_const_tokens(input));
    }
    return GenericParam{std::move(p)};
  }
  return unexpected(la.error());
}

namespace grammar {

// Into `g`, a default one in its place in the item.
ParseResult<void> parse_generics_into(ParseStream& input, Generics& g) {
  if (!input.peek_punct('<')) return {};
  g.lt = *input.parse_punct('<');
  while (!input.peek_punct('>')) {
    MORVANE_TRY_ASSIGN(auto value, parse_generic_param(input));
    g.params.push_value(std::move(value));
    MORVANE_TRY_ASSIGN(std::optional<Punct> comma, parse_list_separator(input));
    if (!comma) break;
    g.params.push_punct(*comma);
  }
  g.gt = *input.parse_punct('>');
  return {};
}

}  // namespace grammar

ParseResult<Generics> parse_generics(ParseStream& input) {
  return read_whole<Generics>(input, parse_generics_into);
}

ParseResult<WherePredicate> parse_where_predicate(ParseStream& input) {
  if (input.peek_lifetime()) {
    PredicateLifetime p;
    p.lifetime = *input.parse_lifetime();
    MORVANE_TRY_ASSIGN(p.colon, input.parse_punct(':'));
    MORVANE_TRY_ASSIGN(p.bounds, parse_lifetime_bounds(input));
    return WherePredicate{std::move(p)};
  }
  PredicateType p;
  if (input.peek_keyword("for")) {
    MORVANE_TRY_ASSIGN(p.lifetimes, parse_bound_lifetimes(input));
  }
  MORVANE_TRY_ASSIGN(p.bounded_ty, parse_type(input));
  MORVANE_TRY_ASSIGN(p.colon, input.parse_punct(':'));
  MORVANE_TRY_ASSIGN(p.bounds, parse_bounds(input));
  return WherePredicate{std::move(p)};
}

ParseResult<std::optional<WhereClause>> parse_where_clause(ParseStream& input) {
  if (!input.peek_keyword("where")) return std::optional<WhereClause>();
  WhereClause wc;
  wc.where_token = *input.parse_keyword("where");
  // Predicates up to what ends a where clause: a body, `;`, `=` or the end.
  while (!input.is_empty() && !input.peek_group(Delimiter::Brace) && !input.peek_punct(';') &&
         !input.peek_punct(',') && !input.peek_punct('=')) {
    MORVANE_TRY_ASSIGN(auto value, parse_where_predicate(input));
    wc.predicates.push_value(std::move(value));
    if (!input.peek_punct(',')) break;
    wc.predicates.push_punct(*input.parse_punct(','));
  }
  return std::optional<WhereClause>(std::move(wc));
}

ParseResult<Generics> parse_generics(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) -> ParseResult<Generics> {
    MORVANE_TRY_ASSIGN(Generics g, parse_generics(s));
    MORVANE_TRY_ASSIGN(g.where_clause, parse_where_clause(s));
    return g;
  });
}

ParseResult<Punctuated<WherePredicate>> parse_where_predicates(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) -> ParseResult<Punctuated<WherePredicate>> {
    Punctuated<WherePredicate> out;
    while (!s.is_empty()) {
      MORVANE_TRY_ASSIGN(auto value, parse_where_predicate(s));
      out.push_value(std::move(value));
      if (s.is_empty()) break;
      MORVANE_TRY_ASSIGN(auto punct, s.parse_punct(','));
      out.push_punct(std::move(punct));
    }
    return out;
  });
}

}  // namespace morvane::syntax
