// An expression prints the tokens it was read from.
#include "syntax/ast/expr.hpp"

#include "syntax/ast/path.hpp"
#include "syntax/ast/type.hpp"

namespace morvane::syntax {

MORVANE_DEFAULT_NODE_MEMBERS(Expr);

Span Expr::span() const { return tokens.empty() ? Span::call_site() : tokens.front().span(); }

void Expr::to_tokens(TokenStream& out) const { out.extend(tokens); }

}  // namespace morvane::syntax
