// Fuzzes the parser on any token stream: every entry point either parses or fails with a
// syntax error that has a message, and what parsed prints back to tokens that lex and parse
// again to the same node.
#include "syntax/parse.hpp"

#include "fuzz/common.hpp"
#include "syntax/expr.hpp"
#include "tools/readable/printer.hpp"

namespace {

using namespace morvane::syntax;

template <class T>
TokenStream tokens_of(const T& node) {
  return to_token_stream(node);
}
TokenStream tokens_of(const std::vector<Attribute>& attrs) {
  TokenStream out;
  for (const Attribute& a : attrs) a.to_tokens(out);
  return out;
}

// A parse either fails with a message or gives a node whose tokens print, and parse again to
// the same tokens.
template <class T, class Parse>
void check(const TokenStream& tokens, Parse parse) {
  ParseResult<T> result = parse(tokens);
  if (!result) {
    if (result.error().message().empty()) morvane::fuzz::fail("syntax error without a message");
    (void)result.error().to_compile_error();
    return;
  }
  TokenStream printed = tokens_of(*result);
  morvane::fuzz::check_prints(printed);
  ParseResult<T> again = parse(printed);
  if (!again) morvane::fuzz::fail("the tokens of a parsed node do not parse again");
  if (print(tokens_of(*again)) != print(printed)) morvane::fuzz::fail("a node parses differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input is one derive's worth of texts, freed when it is done, as the host does.
  morvane::syntax::Symbol::Scope texts;
  TokenStream tokens;
  if (!morvane::fuzz::input_tokens(data, size, tokens)) return 0;
  check<DeriveInput>(tokens, [](const TokenStream& t) { return parse_derive_input(t); });
  check<ItemImpl>(tokens, [](const TokenStream& t) { return parse_item_impl(t); });
  check<Type>(tokens, [](const TokenStream& t) { return parse_type(t); });
  for (PathStyle style : {PathStyle::Type, PathStyle::Expr, PathStyle::Mod}) {
    check<Path>(tokens, [style](const TokenStream& t) { return parse_path(t, style); });
  }
  check<Generics>(tokens, [](const TokenStream& t) { return parse_generics(t); });
  check<std::vector<Attribute>>(tokens,
                                [](const TokenStream& t) { return parse_outer_attributes(t); });
  check<Punctuated<WherePredicate>>(tokens,
                                    [](const TokenStream& t) { return parse_where_predicates(t); });
  check<Expr>(tokens, [](const TokenStream& t) { return parse_expr(t); });
  (void)is_one_expr(tokens);
  (void)parse_path_str(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
