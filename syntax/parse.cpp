// The item grammar (first cut: entry points only, the grammar follows).
#include "syntax/parse.hpp"

#include "syntax/expr.hpp"

namespace morvane::syntax {

namespace {
Error todo(const ParseStream& s) { return s.error("not yet implemented"); }
}  // namespace

ParseResult<std::vector<Attribute>> parse_outer_attributes(ParseStream& input) {
  return unexpected(todo(input));
}
ParseResult<std::vector<Attribute>> parse_inner_attributes(ParseStream& input) {
  return unexpected(todo(input));
}
ParseResult<Meta> parse_meta(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<Visibility> parse_visibility(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<Path> parse_path(ParseStream& input, PathStyle) { return unexpected(todo(input)); }
bool peek_path_start(const ParseStream&) { return false; }
ParseResult<AngleBracketedGenericArguments> parse_angle_bracketed_args(ParseStream& input, bool) {
  return unexpected(todo(input));
}
ParseResult<GenericArgument> parse_generic_argument(ParseStream& input) {
  return unexpected(todo(input));
}
ParseResult<Type> parse_type(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<Type> parse_type_no_plus(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<ReturnType> parse_return_type(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<TypeParamBound> parse_type_param_bound(ParseStream& input) {
  return unexpected(todo(input));
}
ParseResult<Bounds> parse_bounds(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<BoundLifetimes> parse_bound_lifetimes(ParseStream& input) {
  return unexpected(todo(input));
}
ParseResult<Generics> parse_generics(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<GenericParam> parse_generic_param(ParseStream& input) {
  return unexpected(todo(input));
}
ParseResult<std::optional<WhereClause>> parse_where_clause(ParseStream& input) {
  return unexpected(todo(input));
}
ParseResult<WherePredicate> parse_where_predicate(ParseStream& input) {
  return unexpected(todo(input));
}
ParseResult<Field> parse_named_field(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<Field> parse_unnamed_field(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<FieldsNamed> parse_fields_named(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<FieldsUnnamed> parse_fields_unnamed(ParseStream& input) {
  return unexpected(todo(input));
}
ParseResult<Variant> parse_variant(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<DeriveInput> parse_derive_input(ParseStream& input) { return unexpected(todo(input)); }
ParseResult<ItemImpl> parse_item_impl(ParseStream& input) { return unexpected(todo(input)); }

ParseResult<DeriveInput> parse_derive_input(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) { return parse_derive_input(s); });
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
    return unexpected(todo(s));
  });
}

}  // namespace morvane::syntax
