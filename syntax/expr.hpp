// Expressions: the entry points of the expression grammar (the `Expr` node is in
// `syntax/ast.hpp`).
#pragma once

#include "syntax/ast.hpp"
#include "syntax/parse.hpp"

namespace morvane::syntax {

// One expression at the stream, as far as it goes; stops before a `,` or `;` that ends it.
ParseResult<Expr> parse_expr(ParseStream& input);
// All of `tokens` as one expression.
ParseResult<Expr> parse_expr(const TokenStream& tokens);

}  // namespace morvane::syntax
