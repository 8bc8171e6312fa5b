// Fields, variants, derive inputs and impl items, and the entry points that read a whole stream
// as one of them.
#include "syntax/expr.hpp"
#include "syntax/parse/grammar.hpp"

namespace morvane::syntax {

using namespace grammar;

// ---- fields and variants ----

namespace {

// Fields are read in place, into the list that holds them.
ParseResult<void> parse_named_field_into(ParseStream& input, Field& f) {
  MORVANE_TRY(parse_outer_attributes_into(input, f.attrs));
  MORVANE_TRY(parse_visibility_into(input, f.vis));
  MORVANE_TRY_ASSIGN(f.ident, input.parse_ident());
  MORVANE_TRY_ASSIGN(f.colon, input.parse_punct(':'));
  return parse_type_into(input, f.ty, true);
}

ParseResult<void> parse_unnamed_field_into(ParseStream& input, Field& f) {
  MORVANE_TRY(parse_outer_attributes_into(input, f.attrs));
  MORVANE_TRY(parse_visibility_into(input, f.vis));
  return parse_type_into(input, f.ty, true);
}

// The fields of `g`, separated by `,`, into `fields` (an empty list: the list of the fields
// node, filled where it stays).
template <class F>
ParseResult<void> parse_field_list_into(ParsedGroup& g, Punctuated<Field>& fields, F&& field) {
  ParseStream& in = g.content;
  while (!in.is_empty()) {
    MORVANE_TRY(field(in, fields.emplace_value()));
    if (in.is_empty()) break;
    MORVANE_TRY_ASSIGN(auto punct, in.parse_punct(','));
    fields.push_punct(std::move(punct));
  }
  return {};
}

// Into `f`, a default one (the fields node in its place in the item).
ParseResult<void> parse_fields_named_into(ParseStream& input, FieldsNamed& f) {
  MORVANE_TRY_ASSIGN(ParsedGroup g, input.parse_group(Delimiter::Brace));
  f.brace = g.span;
  return parse_field_list_into(g, f.named, parse_named_field_into);
}

ParseResult<void> parse_fields_unnamed_into(ParseStream& input, FieldsUnnamed& f) {
  MORVANE_TRY_ASSIGN(ParsedGroup g, input.parse_group(Delimiter::Parenthesis));
  f.paren = g.span;
  return parse_field_list_into(g, f.unnamed, parse_unnamed_field_into);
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
  MORVANE_TRY(parse_outer_attributes_into(input, v.attrs));
  MORVANE_TRY_ASSIGN(v.ident, input.parse_ident());
  if (input.peek_group(Delimiter::Brace)) {
    MORVANE_TRY(parse_fields_named_into(input, v.fields.emplace_named()));
  } else if (input.peek_group(Delimiter::Parenthesis)) {
    MORVANE_TRY(parse_fields_unnamed_into(input, v.fields.emplace_unnamed()));
  }
  if (input.peek_punct('=')) {
    v.eq = *input.parse_punct('=');
    MORVANE_TRY_ASSIGN(v.discriminant, parse_expr(input));
  }
  return v;
}

// ---- items ----

namespace {

// The name, generics and where clause of an enum or union, up to its brace body, which must
// come next: anything else is "expected `where` or curly braces" (just the braces once a
// where clause has been read).
ParseResult<void> parse_braced_item_head(ParseStream& input, Ident& ident, Generics& generics) {
  MORVANE_TRY_ASSIGN(ident, input.parse_ident());
  MORVANE_TRY(parse_generics_into(input, generics));
  MORVANE_TRY_ASSIGN(generics.where_clause, parse_where_clause(input));
  if (input.peek_group(Delimiter::Brace)) return {};
  Lookahead body = input.lookahead();
  if (!generics.where_clause) body.keyword("where");
  body.group(Delimiter::Brace);
  return unexpected(body.error());
}

}  // namespace

namespace {

// Into `d`, a default one: the item is read where it stays (the caller's result), its fields
// made in their places, so no large node is moved on the way up. The attributes and visibility
// come before the keyword that says which item they belong to, and are moved into it.
ParseResult<void> parse_derive_input_into(ParseStream& input, DeriveInput& d) {
  Attributes attrs;
  Visibility vis;
  MORVANE_TRY(parse_outer_attributes_into(input, attrs));
  MORVANE_TRY(parse_visibility_into(input, vis));
  Lookahead la = input.lookahead();
  bool is_union = input.peek_keyword("union") && input.peek_cursor(1).ident().has_value();
  // The item keywords by their symbols (no text compared); `la.peek` records them under the
  // names `Lookahead::keyword` gives.
  constexpr Symbol kStruct = Symbol::keyword("struct");
  constexpr Symbol kEnum = Symbol::keyword("enum");
  if (la.peek(input.peek_keyword(kStruct), "`struct`")) {
    ItemStruct& s = *d.as_struct();  // a default item is a struct
    s.attrs = std::move(attrs);
    s.vis = std::move(vis);
    s.struct_token = *input.cursor().peek_ident();
    input.set_cursor(input.cursor().after_token());
    MORVANE_TRY_ASSIGN(s.ident, input.parse_ident());
    MORVANE_TRY(parse_generics_into(input, s.generics));
    MORVANE_TRY_ASSIGN(s.generics.where_clause, parse_where_clause(input));
    // The body: the lookahead that words the error is only made when none of the forms is
    // there (it names them in this order).
    bool no_where = !s.generics.where_clause;
    if (no_where && input.peek_group(Delimiter::Parenthesis)) {
      MORVANE_TRY(parse_fields_unnamed_into(input, s.fields.emplace_unnamed()));
      MORVANE_TRY_ASSIGN(s.generics.where_clause, parse_where_clause(input));
      Lookahead end = input.lookahead();
      if (!s.generics.where_clause) end.keyword("where");
      if (!end.punct(';')) return unexpected(end.error());
      s.semi = *input.parse_punct(';');
    } else if (input.peek_group(Delimiter::Brace)) {
      MORVANE_TRY(parse_fields_named_into(input, s.fields.emplace_named()));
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
    ItemEnum& e = d.emplace_enum();
    e.attrs = std::move(attrs);
    e.vis = std::move(vis);
    e.enum_token = *input.parse_keyword("enum");
    MORVANE_TRY(parse_braced_item_head(input, e.ident, e.generics));
    ParsedGroup g = *input.parse_group(Delimiter::Brace);
    e.brace = g.span;
    while (!g.content.is_empty()) {
      MORVANE_TRY_ASSIGN(auto value, parse_variant(g.content));
      e.variants.push_value(std::move(value));
      if (g.content.is_empty()) break;
      MORVANE_TRY_ASSIGN(auto punct, g.content.parse_punct(','));
      e.variants.push_punct(std::move(punct));
    }
    return {};
  }
  if (la.peek(is_union, "`union`")) {
    ItemUnion& u = d.emplace_union();
    u.attrs = std::move(attrs);
    u.vis = std::move(vis);
    u.union_token = *input.parse_keyword("union");
    MORVANE_TRY(parse_braced_item_head(input, u.ident, u.generics));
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
  if (!i || !is_plain_ident(i->first, input.edition())) return false;
  Cursor n = i->second;
  return cursor_punct(n, '>') || cursor_punct(n, ',') || cursor_single_colon(n) ||
         cursor_single_eq(n);
}

}  // namespace

ParseResult<ItemImpl> parse_item_impl(ParseStream& input) {
  ItemImpl item;
  MORVANE_TRY(parse_outer_attributes_into(input, item.attrs));
  if (input.peek_keyword("default") && (cursor_keyword(input.peek_cursor(1), "impl") ||
                                        cursor_keyword(input.peek_cursor(1), "unsafe")))
    item.default_token = *input.parse_any_ident();
  item.unsafe_token = input.try_keyword("unsafe");
  MORVANE_TRY_ASSIGN(item.impl_token, input.parse_keyword("impl"));
  if (impl_has_generics(input)) {
    MORVANE_TRY_ASSIGN(item.generics, parse_generics(input));
  }
  item.bang = input.try_punct('!');
  MORVANE_TRY_ASSIGN(Type first, parse_type(input));
  if (input.peek_keyword("for")) {
    TypePath* path = first.as_path();
    if (!path || path->qself) return unexpected(Error(first.span(), "expected a trait path"));
    item.trait_path = std::move(path->path);
    item.for_token = *input.parse_keyword("for");
    MORVANE_TRY_ASSIGN(item.self_ty, parse_type(input));
  } else {
    if (item.bang) return unexpected(input.expected(quoted("for")));
    item.self_ty = std::move(first);
  }
  MORVANE_TRY_ASSIGN(item.generics.where_clause, parse_where_clause(input));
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

// The item is read into the result itself (made with a default item in place, returned by
// name from one exit): a derive input is a large node, and each move of it costs about as much
// as reading a field.
ParseResult<DeriveInput> parse_derive_input(const TokenStream& tokens, Edition edition) {
  TokenBuffer buffer(tokens);
  ParseStream input(buffer, edition);
  ParseResult<DeriveInput> result(std::in_place);
  ParseResult<void> read = parse_derive_input_into(input, *result);
  if (read) read = input.expect_end();
  if (!read) result = unexpected(std::move(read).error());
  return result;
}

ParseResult<ItemImpl> parse_item_impl(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) { return parse_item_impl(s); });
}

ParseResult<std::vector<Attribute>> parse_outer_attributes(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) { return parse_outer_attributes(s); });
}

}  // namespace morvane::syntax
