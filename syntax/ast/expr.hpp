// The expression node. The grammar that fills it is `syntax/parse/expr.cpp`, whose entry
// points `syntax/expr.hpp` declares, with how each kind's structure members are filled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "syntax/ast/node.hpp"
#include "syntax/literal.hpp"

namespace morvane::syntax {

// ---- expressions -----------------------------------------------------------------------

// An expression. The parser keeps the tokens it read in `tokens`, and `to_tokens` prints
// exactly those, so an expression always prints back as written; the structure members say
// what it is for the few places that look inside (discriminants, literal kinds).
struct Expr {
  MORVANE_NODE_MEMBERS(Expr);

  enum class Kind : std::uint8_t {
    Lit,
    Path,
    Unary,
    Binary,
    Cast,
    Call,
    MethodCall,
    Field,
    Index,
    Tuple,
    Array,
    Repeat,
    Block,
    Closure,
    Range,
    Reference,
    Macro,
    Struct,
    Paren,
    Group,
    Try,
    Assign,
    If,
    Match,
    Loop,
    While,
    ForLoop,
    Let,
    Return,
    Break,
    Continue,
    Await,
    Unsafe,
    Async,
    Const,
    Infer,
    Verbatim,
  };
  Kind kind = Kind::Verbatim;
  LitKind lit_kind = LitKind::Verbatim;  // when `Lit`
  std::optional<Literal> lit;            // when `Lit` and not `Bool`
  TokenStream tokens;                    // the expression as written

  // Structure, filled as far as the kind has it: operands in source order (callee and
  // arguments, receiver and arguments, base and index, elements, range ends, ...).
  std::vector<Expr> operands;
  std::string op;               // `Unary`, `Binary`, `Range`, `Reference` (`&`, `&mut`), `Assign`
  Box<Path> path;               // `Path`, `Struct`, `Macro`, `MethodCall`
  Box<Type> ty;                 // `Cast`
  std::optional<Ident> member;  // `Field` (named), `MethodCall`

  Span span() const;
  void to_tokens(TokenStream& out) const;
};

}  // namespace morvane::syntax
