// A stand-in for the expression grammar: an expression is the token trees up to the next `,`,
// `;` or `>` outside any group, or the end, kept verbatim. That covers discriminants, const
// defaults and array lengths as items write them; the full grammar replaces this file.
#include "syntax/expr.hpp"

namespace morvane::syntax {

ParseResult<Expr> parse_expr(ParseStream& input) {
  if (input.is_empty()) return unexpected(input.expected("expression"));
  Expr expr;
  expr.kind = Expr::Kind::Verbatim;
  expr.tokens = input.take_until([](const ParseStream& s) {
    return s.peek_punct(',') || s.peek_punct(';') || s.peek_punct('>');
  });
  if (expr.tokens.empty()) return unexpected(input.expected("expression"));
  return expr;
}

ParseResult<Expr> parse_expr(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) { return parse_expr(s); });
}

}  // namespace morvane::syntax
