// Expressions: the entry points of the expression grammar (the `Expr` node is in
// `syntax/ast/expr.hpp`) and the classification of literal tokens.
//
// The grammar covers what derive inputs and attribute arguments hold (discriminants, array
// lengths, const arguments, attribute values) and the rest of Rust's operator expressions, with
// the compiler's precedence and associativity. Bodies of blocks, loops, `if` and `match` are
// kept as tokens, not parsed.
//
// How the structure members of `Expr` are filled, beyond what `syntax/ast/expr.hpp` says:
// - `Unary` (`op` `-`, `!`, `*`), `Reference` (`&`, `&mut`, `&raw const`, `&raw mut`), `Paren`,
//   `Group` (a none-delimited group), `Try`, `Await`, `Cast` (with `ty`): the one operand.
//   `Assign` (`op` as written, `+=` ...): the two operands. `Binary`: a run of operators of one
//   precedence, read left to right (`a + b - c`): its operands in order, and in `op` the
//   operators between them, separated by spaces (`+ -`); a comparison has two operands.
// - `Range`: `operands` is always the start and the end; a missing end is an empty `Verbatim`
//   expression (no tokens). `op` is `..` or `..=`.
// - `Field`: a named field has `member`; a tuple index (`x.0`) has `lit`, the index as an
//   integer literal. `x.0.1`, where the compiler hands one float literal `0.1`, is two
//   `Field`s; the inner one prints as `x . 0` with a literal `0` at the float's span.
// - `MethodCall`: `member` is the method, `path` a one-segment path of the method with its
//   turbofish arguments, `operands` the receiver then the arguments.
// - `Struct`: `path`; `operands` the field values in order, then the base after `..`.
//   `Macro`: `path` (the tokens hold the group). `Repeat`: the element and the length.
// - `If`: `operands` is the condition of every `if` of an `else if` chain, in order (bodies
//   are tokens). `Match`, `While`: the scrutinee or condition. `ForLoop`: the iterated
//   expression. `Let`: the scrutinee (the pattern stays tokens). `Closure`: the body (the
//   parameters stay tokens). `Return`, `Break`: the value, when there is one.
// - `Path` with a qualified self (`<T as Trait>::X`): `path` is the part after `>`, with a
//   leading `::`.
//
// Depth: each level of an expression (a group, an operand, a postfix step such as `.f()` or
// `as T`, which nest to the left) counts as `kExprLevel` levels of the stream's nesting, so a
// tree is at most `kMaxExprHeight` nodes deep; deeper input fails with "nesting is too deep".
// A run of binary operators (`1 + 1 + ... + 1`) is one node of any width, not a level. So
// copying, printing and destroying an expression cannot exhaust the stack, and since each node
// copies its own tokens, a token is copied at most once per level.
#pragma once

#include "syntax/ast.hpp"
#include "syntax/literal.hpp"
#include "syntax/parse.hpp"

namespace morvane::syntax {

// An expression level costs more stack than a level of a type, and copies its tokens: it counts
// as this many levels of the stream's nesting.
inline constexpr int kExprLevel = 16;
inline constexpr int kMaxExprHeight = ParseStream::kMaxNesting / kExprLevel;

// One expression at the stream, as far as it goes; stops before a `,` or `;` that ends it.
ParseResult<Expr> parse_expr(ParseStream& input);
// The same into `out`, a default one where the expression is kept (an attribute's value).
ParseResult<void> parse_expr_into(ParseStream& input, Expr& out);
// All of `tokens` as one expression ("unexpected token" at anything left over).
ParseResult<Expr> parse_expr(const TokenStream& tokens);
// Whether `tokens` are, as a whole, exactly one expression.
bool is_one_expr(const TokenStream& tokens);

// The expression inside any none-delimited groups around `e`: a fragment such as `$x:literal`
// that a macro substituted is what it holds, for callers that classify expressions.
const Expr& strip_groups(const Expr& e);

}  // namespace morvane::syntax
