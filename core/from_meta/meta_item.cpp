// Reading, converting, describing and printing meta items.
//
// An item that starts like a path but stops being one part-way (`a::"x"`) is read as a
// `Tokens` item holding every one of its tokens, not only those after the failed path: the
// path attempt runs on a fork, so nothing of the item is lost and printing it gives back what
// was written.
#include "core/from_meta/meta_item.hpp"

#include <string>

#include "syntax/expr.hpp"
#include "syntax/parse.hpp"

namespace morvane::core::from_meta {

using diagnostics::Diagnostic;
using diagnostics::Result;
using syntax::Delimiter;
using syntax::ParseResult;
using syntax::ParseStream;
using syntax::TokenStream;

namespace {

// Whole token trees up to the next top-level `,` (not taken) or the end of the input.
TokenStream read_to_comma(ParseStream& input) {
  return input.take_until([](const ParseStream& s) { return s.peek_punct(','); });
}

MetaItem::Description literal_description(syntax::LitKind kind) {
  switch (kind) {
    case syntax::LitKind::Str:
      return MetaItem::Description::StringLiteral;
    case syntax::LitKind::ByteStr:
      return MetaItem::Description::ByteStringLiteral;
    case syntax::LitKind::Byte:
      return MetaItem::Description::ByteLiteral;
    case syntax::LitKind::Char:
      return MetaItem::Description::CharacterLiteral;
    case syntax::LitKind::Int:
      return MetaItem::Description::IntegerLiteral;
    case syntax::LitKind::Float:
      return MetaItem::Description::FloatLiteral;
    case syntax::LitKind::Bool:
      return MetaItem::Description::BooleanLiteral;
    case syntax::LitKind::CStr:
      return MetaItem::Description::UnknownLiteral;
    case syntax::LitKind::Verbatim:
      return MetaItem::Description::Literal;
  }
  return MetaItem::Description::Literal;
}

// The path of a meta item (`syntax::parse_meta_path`), so a field named `r#type` is set by
// `type = ...`. The words `true` and `false` at the start are the boolean literals they spell,
// values rather than paths.
ParseResult<syntax::Path> parse_item_path(ParseStream& input) {
  if (input.peek_keyword("true") || input.peek_keyword("false"))
    return unexpected(input.expected("identifier"));
  return syntax::parse_meta_path(input);
}

// The stream inside the none-delimited groups that wrap the whole of `tokens`: a fragment such
// as `$value:literal` that a `macro_rules!` macro passes on arrives in one.
const TokenStream& without_invisible_groups(const TokenStream& tokens) {
  const TokenStream* inner = &tokens;
  while (inner->size() == 1) {
    const syntax::Group* group = (*inner)[0].group();
    if (!group || group->delimiter() != Delimiter::None) break;
    inner = &group->stream();
  }
  return *inner;
}

}  // namespace

MetaItem::MetaItem(syntax::Path path) : kind_(Kind::Path), path_(std::move(path)) {}
MetaItem::MetaItem(TokenStream tokens) : kind_(Kind::Tokens), tokens_(std::move(tokens)) {}
MetaItem::MetaItem(KeyValue key_value) : kind_(Kind::KeyValue), key_value_(std::move(key_value)) {}
MetaItem::MetaItem(List list) : kind_(Kind::List), list_(std::move(list)) {}
MetaItem::MetaItem(MetaItem&& other) noexcept = default;
MetaItem::~MetaItem() = default;

ParseResult<MetaItem> MetaItem::parse(ParseStream& input) {
  ParseStream fork = input.fork();
  ParseResult<syntax::Path> path = parse_item_path(fork);
  if (!path) return MetaItem(read_to_comma(input));
  input.advance_to(fork);

  if (input.peek_group(Delimiter::Parenthesis)) {
    MORVANE_TRY_ASSIGN(syntax::NestingGuard guard, input.enter_nested());
    MORVANE_TRY_ASSIGN(syntax::ParsedGroup group, input.parse_group(Delimiter::Parenthesis));
    MORVANE_TRY_ASSIGN(NestedList items, parse_sequence(group.content));
    return MetaItem(List{.path = std::move(path).value(),
                         .delimiter = Delimiter::Parenthesis,
                         .span = group.span,
                         .items = std::move(items)});
  }
  if (std::optional<syntax::Punct> eq = input.try_punct('=')) {
    TokenStream value = read_to_comma(input);
    return MetaItem(
        KeyValue{.path = std::move(path).value(), .eq = *eq, .value = std::move(value)});
  }
  return MetaItem(std::move(path).value());
}

ParseResult<MetaItem::NestedList> MetaItem::parse_sequence(ParseStream& input) {
  NestedList items;
  while (!input.is_empty()) {
    MORVANE_TRY_ASSIGN(MetaItem item, parse(input));
    if (input.is_empty()) {
      items.push_back({std::move(item), std::nullopt});
      break;
    }
    MORVANE_TRY_ASSIGN(syntax::Punct comma, input.parse_punct(','));
    items.push_back({std::move(item), comma});
  }
  return items;
}

ParseResult<MetaItem> MetaItem::try_from(const syntax::Meta& meta) {
  if (const syntax::MetaList* list = meta.list()) {
    // The end of the content is reported at the closing delimiter, where more was expected.
    syntax::TokenBuffer buffer(list->tokens, list->delim_span.close);
    ParseStream input(buffer);
    MORVANE_TRY_ASSIGN(NestedList items, parse_sequence(input));
    return MetaItem(List{.path = list->path,
                         .delimiter = list->delimiter,
                         .span = list->delim_span,
                         .items = std::move(items)});
  }
  if (const syntax::MetaNameValue* name_value = meta.name_value()) {
    // The value was parsed as an expression; as a meta item it is the tokens up to a comma.
    TokenStream printed;
    name_value->value->to_tokens(printed);
    syntax::TokenBuffer buffer(printed);
    ParseStream input(buffer);
    TokenStream value = read_to_comma(input);
    MORVANE_TRY(input.expect_end());
    return MetaItem(
        KeyValue{.path = name_value->path, .eq = name_value->eq, .value = std::move(value)});
  }
  return MetaItem(meta.path());
}

ParseResult<MetaItem> MetaItem::from_attribute_tokens(const TokenStream& tokens) {
  syntax::TokenBuffer buffer(tokens);
  ParseStream input(buffer);
  MORVANE_TRY_ASSIGN(std::vector<syntax::Attribute> attrs, syntax::parse_outer_attributes(input));
  if (attrs.empty()) return unexpected(input.expected(syntax::quoted("#")));
  if (attrs.size() > 1) return unexpected(syntax::Error(attrs[1].span(), "unexpected token"));
  MORVANE_TRY(input.expect_end());
  return try_from(attrs.front().meta);
}

ParseResult<MetaItem> MetaItem::from_tokens(const TokenStream& tokens) {
  syntax::TokenBuffer buffer(tokens);
  ParseStream input(buffer);
  MORVANE_TRY_ASSIGN(MetaItem item, parse(input));
  MORVANE_TRY(input.expect_end());
  return item;
}

const syntax::Path* MetaItem::attr_path() const {
  switch (kind()) {
    case Kind::Path:
      return as_path();
    case Kind::Tokens:
      return nullptr;
    case Kind::KeyValue:
      return &as_key_value()->path;
    case Kind::List:
      return &as_list()->path;
  }
  return nullptr;
}

const syntax::Ident* MetaItem::name() const {
  const syntax::Path* path = attr_path();
  if (!path || path->segments.empty()) return nullptr;
  return &path->segments.back().ident;
}

const TokenStream* MetaItem::tokens() const {
  if (const TokenStream* tokens = as_tokens()) return tokens;
  if (const KeyValue* key_value = as_key_value()) return &key_value->value;
  return nullptr;
}

const TokenStream* MetaItem::value() const {
  const TokenStream* tokens = this->tokens();
  return tokens ? &without_invisible_groups(*tokens) : nullptr;
}

bool MetaItem::is_bare() const { return kind() == Kind::Path || kind() == Kind::Tokens; }

Result<syntax::Path> MetaItem::path() const {
  if (const syntax::Path* path = as_path()) return *path;
  return parse_value("path");
}

Result<MetaItem::Items> MetaItem::list() const {
  if (const List* list = as_list()) return Items(list->items);
  const syntax::Ident* name = this->name();
  std::string what = "list `#[";
  what += name ? name->to_string() : std::string("attr");
  what += "(..)]`";
  return unexpected(expected(what));
}

Result<syntax::Path> MetaItem::parse_value(std::string_view expected) const {
  const TokenStream* tokens = value();
  if (!tokens) return unexpected(this->expected(expected));
  ParseResult<syntax::Path> path = syntax::parse_path(*tokens, syntax::PathStyle::Mod);
  if (!path) {
    std::string message = "failed to parse ";
    message += expected;
    message += ": ";
    message += path.error().message();
    return unexpected(diagnostics::error(path.error().span(), std::move(message)));
  }
  return std::move(path).value();
}

Diagnostic MetaItem::expected(std::string_view what) const {
  std::string message = "expected ";
  message += what;
  message += ", found ";
  if (is_bare()) message += "bare ";
  message += description();
  if (const syntax::Ident* name = this->name()) {
    // The debug form of the name's text, which is how a string literal spells it.
    message += ' ';
    message += syntax::Literal::string(name->to_string()).text();
  }
  return diagnostics::error(span(), std::move(message));
}

Diagnostic MetaItem::unexpected_key() const {
  const syntax::Ident* name = this->name();
  std::string message = "unexpected key `";
  message += name ? name->to_string() : std::string();
  message += "` in a list of values";
  return diagnostics::error(span(), std::move(message));
}

std::string_view MetaItem::description_text(Description description) {
  switch (description) {
#define MORVANE_DESCRIPTION(name, text) \
  case Description::name:               \
    return text;
#include "core/from_meta/descriptions.def"
#undef MORVANE_DESCRIPTION
  }
  return "tokens";
}

std::string_view MetaItem::description() const { return description_text(description_id()); }

MetaItem::Description MetaItem::description_id() const {
  if (const TokenStream* tokens = this->tokens()) {
    if (ParseResult<syntax::Expr> expr = syntax::parse_expr(*tokens)) {
      // A `$value:literal` passed on by a `macro_rules!` macro arrives inside a none-delimited
      // group; the compiler reads it as the literal, and so does the description.
      const syntax::Expr& value = syntax::strip_groups(*expr);
      if (value.kind == syntax::Expr::Kind::Lit) return literal_description(value.lit_kind);
      return Description::NonLiteralExpression;
    }
  }
  switch (kind()) {
    case Kind::Path:
      return Description::Path;
    case Kind::Tokens:
      return Description::Tokens;
    case Kind::KeyValue:
      return Description::KeyValuePair;
    case Kind::List:
      return Description::List;
  }
  return Description::Tokens;
}

void MetaItem::to_tokens(TokenStream& out) const {
  switch (kind()) {
    case Kind::Path:
      as_path()->to_tokens(out);
      break;
    case Kind::Tokens:
      out.extend(*as_tokens());
      break;
    case Kind::KeyValue: {
      const KeyValue& key_value = *as_key_value();
      key_value.path.to_tokens(out);
      syntax::append(out, key_value.eq);
      out.extend(key_value.value);
      break;
    }
    case Kind::List: {
      const List& list = *as_list();
      list.path.to_tokens(out);
      TokenStream content;
      for (const Nested& nested : list.items) {
        nested.item.to_tokens(content);
        if (nested.comma) syntax::append(content, *nested.comma);
      }
      out.push_back(list.span.make(list.delimiter, std::move(content)));
      break;
    }
  }
}

TokenStream MetaItem::to_token_stream() const {
  TokenStream out;
  to_tokens(out);
  return out;
}

syntax::Span MetaItem::span() const {
  if (const syntax::Path* path = attr_path()) return path->span();
  const TokenStream& tokens = *as_tokens();
  return tokens.empty() ? syntax::Span::call_site() : tokens.front().span();
}

}  // namespace morvane::core::from_meta
