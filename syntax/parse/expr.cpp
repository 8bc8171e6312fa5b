// The expression grammar: precedence climbing over the operators, prefix operators and postfix
// steps read in loops, atoms by their first token.
//
// Every node keeps the tokens from its first to its last token as written (none-delimited
// groups included), so any expression prints back exactly. A node's tokens are copied once per
// node, and a tree is at most `kMaxExprHeight` nodes deep (checked as nodes are built, so a
// left-nested chain of postfix steps `x.f().g() ...` counts as deep as it nests), which bounds
// both the copying and the recursion of copying and destroying a tree. A run of binary
// operators is one node, however long. Recursion of the parser itself goes through
// `parse_assoc`, which enters `kExprLevel` nesting levels of the stream.
//
// Struct literals are not allowed in the condition of `if` and `while`, the scrutinee of
// `match` and the iterated expression of `for` (`allow_struct` false), as the compiler forbids
// them there: `if x == S {}` is a comparison followed by a block. Inside any delimited group
// and in the value of `return` and `break` they are allowed again.
#include "syntax/expr.hpp"

#include <algorithm>
#include <array>

namespace morvane::syntax {

// ---- the grammar ------------------------------------------------------------------------

namespace {

// Binding strength, loosest first, as the compiler orders it.
enum Prec : int {
  kLowest,
  kAssign,   // `=` `+=` ... (right-associative)
  kRange,    // `..` `..=` (no chaining)
  kOr,       // `||`
  kAnd,      // `&&`
  kCompare,  // `==` `!=` `<` `>` `<=` `>=` (no chaining)
  kBitOr,
  kBitXor,
  kBitAnd,
  kShift,
  kSum,
  kProduct,
  kCast,  // `as`
};

// An expression under construction, with the height of its tree.
struct Node {
  Expr expr;
  int height = 0;
};

// Collects a node's operands and their greatest height.
struct Build {
  Expr expr;
  int height = 0;

  explicit Build(Expr::Kind kind, std::string op = {}) {
    expr.kind = kind;
    expr.op = std::move(op);
  }
  void add(Node n) {
    height = std::max(height, n.height);
    expr.operands.push_back(std::move(n.expr));
  }
};

// The token trees from `from` up to `to` (two cursors of one scope), as written. A
// none-delimited group wholly inside the range is kept as the group; one that the range only
// partly covers (a step looked into it) gives its content.
TokenStream tokens_between(Cursor from, Cursor to) {
  std::vector<TokenTree> trees;
  std::vector<Cursor> resume;
  Cursor c = from;
  while (c < to) {
    auto t = c.token_tree();
    if (!t) {
      if (resume.empty()) break;
      c = resume.back();
      resume.pop_back();
      continue;
    }
    if (to < t->second) {
      auto g = c.group(Delimiter::None);
      if (!g) break;
      resume.push_back(g->next);
      c = g->inside;
      continue;
    }
    trees.push_back(*t->first);
    c = t->second;
  }
  return TokenStream(std::move(trees));
}

Error too_deep(const ParseStream& in) { return in.error(std::string(kTooDeepMessage)); }

// The finished node: the tokens from `start` to where the stream is now.
ParseResult<Node> finish(const ParseStream& in, Cursor start, Build b) {
  int height = b.height + 1;
  if (height > kMaxExprHeight) return unexpected(too_deep(in));
  b.expr.tokens = tokens_between(start, in.cursor());
  return Node{std::move(b.expr), height};
}

// The missing end of a range.
Node absent() { return Node{Expr{}, 0}; }

// Steps past `n` tokens as the peeks see them: into none-delimited groups, never over one,
// so what a peek looked at through a group is what is consumed.
void skip_tokens(ParseStream& in, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    Cursor c = in.cursor();
    if (auto p = c.punct()) {
      c = p->second;
    } else if (auto id = c.ident()) {
      c = id->second;
    } else if (auto l = c.literal()) {
      c = l->second;
    } else if (auto g = c.any_group()) {
      c = g->next;
    } else {
      c = c.skip();
    }
    in.set_cursor(c);
  }
}

// Steps past `n` token trees, none-delimited groups whole: for what is kept as tokens.
void skip_trees(ParseStream& in, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) in.set_cursor(in.cursor().skip());
}

struct BinOp {
  std::string_view text;
  int prec;
};

// The operator that the next punctuation spells, as the compiler glues joint characters into
// one token: the longest one of the table, so `<<=` is not read as `<` and `&&` not as `&`.
// Tokens that are no binary operator (`=>`, `->`, `...`, `::`) have precedence -1. None when
// the next token is not punctuation or no operator starts there (`!`, `#`, `'`).
std::optional<BinOp> peek_operator(const ParseStream& in) {
  // The next punctuation characters, as far as they are joint (at most three).
  char chars[3];
  std::size_t n = 0;
  for (auto p = in.cursor().punct(); p && n < 3; p = p->second.punct()) {
    chars[n++] = p->first.as_char();
    if (!p->first.is_joint()) break;
  }
  std::string_view next(chars, n);
  static constexpr std::array<BinOp, 35> kOps = {{
      {"<<=", kAssign}, {">>=", kAssign}, {"...", -1},     {"..=", kRange},  {"&&", kAnd},
      {"||", kOr},      {"<<", kShift},   {">>", kShift},  {"<=", kCompare}, {">=", kCompare},
      {"==", kCompare}, {"!=", kCompare}, {"+=", kAssign}, {"-=", kAssign},  {"*=", kAssign},
      {"/=", kAssign},  {"%=", kAssign},  {"^=", kAssign}, {"&=", kAssign},  {"|=", kAssign},
      {"..", kRange},   {"=>", -1},       {"->", -1},      {"::", -1},       {"+", kSum},
      {"-", kSum},      {"*", kProduct},  {"/", kProduct}, {"%", kProduct},  {"<", kCompare},
      {">", kCompare},  {"&", kBitAnd},   {"^", kBitXor},  {"|", kBitOr},    {"=", kAssign},
  }};
  for (const BinOp& op : kOps) {
    if (next.starts_with(op.text)) return op;
  }
  return std::nullopt;
}

// The binary operator at the stream (`as` included), if any.
std::optional<BinOp> peek_binop(const ParseStream& in) {
  if (auto id = in.cursor().ident()) {
    if (!id->first.is_raw() && id->first.text() == "as") return BinOp{"as", kCast};
    return std::nullopt;
  }
  std::optional<BinOp> op = peek_operator(in);
  if (op && op->prec < 0) return std::nullopt;
  return op;
}

// The keywords that begin an expression: the path keywords (a path's first segment), and
// these.
bool is_expr_keyword(Symbol word) {
  static constexpr Symbol kWords[] = {
      Symbol::keyword("true"),     Symbol::keyword("false"),  Symbol::keyword("if"),
      Symbol::keyword("match"),    Symbol::keyword("loop"),   Symbol::keyword("while"),
      Symbol::keyword("for"),      Symbol::keyword("unsafe"), Symbol::keyword("async"),
      Symbol::keyword("move"),     Symbol::keyword("return"), Symbol::keyword("break"),
      Symbol::keyword("continue"), Symbol::keyword("let"),    Symbol::keyword("const"),
      Symbol::keyword("static")};
  return word.is_path_keyword() ||
         std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Whether the next token can begin an expression: where an optional operand (a range's end,
// the value of `return` and `break`) is present.
bool can_begin_expr(const ParseStream& in, bool allow_struct) {
  Cursor c = in.cursor();
  if (c.group(Delimiter::None)) return true;
  if (c.literal()) return true;
  if (auto g = c.any_group()) return g->group->delimiter() != Delimiter::Brace || allow_struct;
  if (auto i = c.ident()) {
    const Ident& id = i->first;
    return id.is_raw() || !id.symbol().is_keyword(in.edition()) || is_expr_keyword(id.symbol());
  }
  if (auto p = c.punct()) {
    // By the glued operator: `!` and `<` begin an expression, `!=` and `<=` do not.
    std::optional<BinOp> op = peek_operator(in);
    char first = p->first.as_char();
    std::string_view t = op ? op->text : std::string_view(&first, 1);
    static constexpr std::array<std::string_view, 13> kBeginners = {
        "-", "!", "*", "&", "&&", "|", "||", "<", "<<", "..", "..=", "::", "'"};
    return std::find(kBeginners.begin(), kBeginners.end(), t) != kBeginners.end();
  }
  return false;
}

ParseResult<Node> parse_assoc(ParseStream& in, int min, bool allow_struct);
ParseResult<Node> parse_prefix(ParseStream& in, bool allow_struct);

// The items of a delimited list: expressions separated by `,`, a trailing `,` allowed.
ParseResult<void> parse_comma_list(ParseStream& content, Build& b) {
  while (!content.is_empty()) {
    MORVANE_TRY_ASSIGN(auto operand, parse_assoc(content, kLowest, true));
    b.add(std::move(operand));
    if (content.is_empty()) break;
    MORVANE_TRY(content.parse_punct(','));
  }
  return {};
}

// Token trees up to (not including) a top-level token for which `stop` holds: the patterns of
// `let`, `for` and closure parameters, kept as tokens.
template <class Stop>
void skip_until(ParseStream& in, Stop stop) {
  while (!in.is_empty() && !stop()) {
    // `::` inside a pattern's path is never a stop.
    skip_trees(in, in.peek_punct("::") ? 2 : 1);
  }
}

ParseResult<void> parse_pattern_tokens(ParseStream& in, auto stop) {
  Cursor start = in.cursor();
  skip_until(in, stop);
  if (in.cursor() == start) return unexpected(in.expected("pattern"));
  return {};
}

// A brace-delimited body, kept as tokens.
ParseResult<void> parse_block_tokens(ParseStream& in) {
  MORVANE_TRY(in.parse_group(Delimiter::Brace));
  return {};
}

ParseResult<Node> parse_block_like(ParseStream& in, Cursor start, Expr::Kind kind) {
  MORVANE_TRY(parse_block_tokens(in));
  return finish(in, start, Build(kind));
}

ParseResult<Node> parse_lit(ParseStream& in) {
  Cursor start = in.cursor();
  MORVANE_TRY_ASSIGN(Literal lit, in.parse_literal());
  Build b(Expr::Kind::Lit);
  b.expr.lit_kind = classify_literal(lit);
  b.expr.lit = lit;
  return finish(in, start, std::move(b));
}

// `(e)`, `()`, `(e,)`, `(a, b)`.
ParseResult<Node> parse_paren(ParseStream& in) {
  Cursor start = in.cursor();
  MORVANE_TRY_ASSIGN(ParsedGroup g, in.parse_group(Delimiter::Parenthesis));
  ParseStream& c = g.content;
  if (c.is_empty()) return finish(in, start, Build(Expr::Kind::Tuple));
  MORVANE_TRY_ASSIGN(Node first, parse_assoc(c, kLowest, true));
  if (c.is_empty()) {
    Build b(Expr::Kind::Paren);
    b.add(std::move(first));
    return finish(in, start, std::move(b));
  }
  MORVANE_TRY(c.parse_punct(','));
  Build b(Expr::Kind::Tuple);
  b.add(std::move(first));
  MORVANE_TRY(parse_comma_list(c, b));
  return finish(in, start, std::move(b));
}

// `[a, b]`, `[]`, `[x; n]`.
ParseResult<Node> parse_array(ParseStream& in) {
  Cursor start = in.cursor();
  MORVANE_TRY_ASSIGN(ParsedGroup g, in.parse_group(Delimiter::Bracket));
  ParseStream& c = g.content;
  if (c.is_empty()) return finish(in, start, Build(Expr::Kind::Array));
  MORVANE_TRY_ASSIGN(Node first, parse_assoc(c, kLowest, true));
  if (c.try_punct(';')) {
    Build b(Expr::Kind::Repeat);
    b.add(std::move(first));
    MORVANE_TRY_ASSIGN(auto operand, parse_assoc(c, kLowest, true));
    b.add(std::move(operand));
    MORVANE_TRY(c.expect_end());
    return finish(in, start, std::move(b));
  }
  Build b(Expr::Kind::Array);
  b.add(std::move(first));
  if (!c.is_empty()) {
    Lookahead la = c.lookahead();
    if (!la.punct(',') && !la.punct(';')) return unexpected(la.error());
    MORVANE_TRY(c.parse_punct(','));
    MORVANE_TRY(parse_comma_list(c, b));
  }
  return finish(in, start, std::move(b));
}

// The content of a none-delimited group (a fragment substituted by a macro) as one
// expression.
ParseResult<Node> parse_none_group(ParseStream& in) {
  Cursor start = in.cursor();
  MORVANE_TRY_ASSIGN(ParsedGroup g, in.parse_group(Delimiter::None));
  Build b(Expr::Kind::Group);
  MORVANE_TRY_ASSIGN(auto operand, parse_assoc(g.content, kLowest, true));
  b.add(std::move(operand));
  MORVANE_TRY(g.content.expect_end());
  return finish(in, start, std::move(b));
}

// `S { a: 1, b, 0: x, ..base }` after its path.
ParseResult<Node> parse_struct_body(ParseStream& in, Cursor start, Path path) {
  MORVANE_TRY_ASSIGN(ParsedGroup g, in.parse_group(Delimiter::Brace));
  ParseStream& c = g.content;
  Build b(Expr::Kind::Struct);
  b.expr.path = std::move(path);
  while (!c.is_empty()) {
    if (c.peek_punct("..")) {
      skip_tokens(c, 2);
      if (!c.is_empty()) {
        MORVANE_TRY_ASSIGN(auto operand, parse_assoc(c, kLowest, true));
        b.add(std::move(operand));
      }
      MORVANE_TRY(c.expect_end());
      break;
    }
    Cursor field_start = c.cursor();
    if (c.peek_literal()) {
      MORVANE_TRY_ASSIGN(Literal index, c.parse_literal());
      if (classify_literal(index) != LitKind::Int) {
        return unexpected(Error(index.span(), "expected identifier or integer"));
      }
      MORVANE_TRY(c.parse_punct(':'));
      MORVANE_TRY_ASSIGN(auto operand, parse_assoc(c, kLowest, true));
      b.add(std::move(operand));
    } else {
      Lookahead la = c.lookahead();
      if (!la.ident() && !la.punct("..")) return unexpected(la.error());
      MORVANE_TRY_ASSIGN(Ident member, c.parse_ident());
      if (c.peek_punct(':') && !c.peek_punct("::")) {
        MORVANE_TRY(c.parse_punct(':'));
        MORVANE_TRY_ASSIGN(auto operand, parse_assoc(c, kLowest, true));
        b.add(std::move(operand));
      } else {
        // Shorthand `S { a }`: the value is the path `a`.
        Build value(Expr::Kind::Path);
        value.expr.path = Path::from_ident(member);
        MORVANE_TRY_ASSIGN(auto operand, finish(c, field_start, std::move(value)));
        b.add(std::move(operand));
      }
    }
    if (c.is_empty()) break;
    MORVANE_TRY(c.parse_punct(','));
  }
  return finish(in, start, std::move(b));
}

// Paths, qualified paths, macro calls and struct literals.
ParseResult<Node> parse_path_expr(ParseStream& in, bool allow_struct) {
  Cursor start = in.cursor();
  bool qualified = false;
  if (in.peek_punct('<')) {
    // `<T as Trait>::x`: the qualified self is kept only as tokens; the path is what follows
    // the `>`, its leading `::` included.
    qualified = true;
    MORVANE_TRY(in.parse_punct('<'));
    MORVANE_TRY(parse_type(in));
    if (in.try_keyword("as")) MORVANE_TRY(parse_path(in, PathStyle::Type));
    MORVANE_TRY(in.parse_punct('>'));
    if (!in.peek_punct("::")) return unexpected(in.expected("`::`"));
  }
  MORVANE_TRY_ASSIGN(Path path, parse_path(in, PathStyle::Expr));
  if (!qualified && in.peek_punct('!') && !in.peek_punct("!=")) {
    Cursor after_bang = in.cursor().skip();
    if (auto g = after_bang.any_group()) {
      Build b(Expr::Kind::Macro);
      b.expr.path = std::move(path);
      in.set_cursor(g->next);
      return finish(in, start, std::move(b));
    }
  }
  if (allow_struct && in.peek_group(Delimiter::Brace)) {
    return parse_struct_body(in, start, std::move(path));
  }
  Build b(Expr::Kind::Path);
  b.expr.path = std::move(path);
  return finish(in, start, std::move(b));
}

// `|a, b: T| body`, `move || body`, `|x| -> T { body }`, with `static` and `async` before.
ParseResult<Node> parse_closure(ParseStream& in, bool allow_struct) {
  Cursor start = in.cursor();
  in.try_keyword("static");
  in.try_keyword("async");
  in.try_keyword("move");
  if (in.peek_punct("||")) {
    skip_tokens(in, 2);
  } else {
    MORVANE_TRY(in.parse_punct('|'));
    while (!in.peek_punct('|')) {
      auto stop = [&] {
        return in.peek_punct(',') || in.peek_punct('|') ||
               (in.peek_punct(':') && !in.peek_punct("::"));
      };
      if (in.is_empty()) return unexpected(in.expected("`|`"));
      MORVANE_TRY(parse_pattern_tokens(in, stop));
      if (in.try_punct(':')) MORVANE_TRY(parse_type(in));
      if (in.try_punct(',')) continue;
      Lookahead la = in.lookahead();
      if (!la.punct(',') && !la.punct('|')) return unexpected(la.error());
    }
    MORVANE_TRY(in.parse_punct('|'));
  }
  Build b(Expr::Kind::Closure);
  if (in.peek_punct("->")) {
    skip_tokens(in, 2);
    MORVANE_TRY(parse_type_no_plus(in));
    Cursor body_start = in.cursor();
    MORVANE_TRY_ASSIGN(auto operand, parse_block_like(in, body_start, Expr::Kind::Block));
    b.add(std::move(operand));
  } else {
    MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kLowest, allow_struct));
    b.add(std::move(operand));
  }
  return finish(in, start, std::move(b));
}

// `if c {..} else if d {..} else {..}`: the chain is one node, its conditions its operands.
ParseResult<Node> parse_if(ParseStream& in, Cursor start) {
  Build b(Expr::Kind::If);
  while (true) {
    MORVANE_TRY(in.parse_keyword("if"));
    MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kLowest, false));
    b.add(std::move(operand));
    MORVANE_TRY(parse_block_tokens(in));
    if (!in.try_keyword("else")) break;
    if (in.peek_keyword("if")) continue;
    MORVANE_TRY(parse_block_tokens(in));
    break;
  }
  return finish(in, start, std::move(b));
}

// `loop`, `while`, `for` and a block, after an optional label.
ParseResult<Node> parse_loop_or_block(ParseStream& in, Cursor start) {
  if (in.try_keyword("loop")) return parse_block_like(in, start, Expr::Kind::Loop);
  if (in.try_keyword("while")) {
    Build b(Expr::Kind::While);
    MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kLowest, false));
    b.add(std::move(operand));
    MORVANE_TRY(parse_block_tokens(in));
    return finish(in, start, std::move(b));
  }
  if (in.try_keyword("for")) {
    MORVANE_TRY(parse_pattern_tokens(in, [&] { return in.peek_keyword("in"); }));
    MORVANE_TRY(in.parse_keyword("in"));
    Build b(Expr::Kind::ForLoop);
    MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kLowest, false));
    b.add(std::move(operand));
    MORVANE_TRY(parse_block_tokens(in));
    return finish(in, start, std::move(b));
  }
  Lookahead la = in.lookahead();
  if (!la.keyword("loop") && !la.keyword("while") && !la.keyword("for") &&
      !la.group(Delimiter::Brace)) {
    return unexpected(la.error());
  }
  return parse_block_like(in, start, Expr::Kind::Block);
}

// `let PAT = e`: the pattern is tokens up to the first `=` that is an operator of its own.
ParseResult<Node> parse_let(ParseStream& in, Cursor start) {
  MORVANE_TRY(in.parse_keyword("let"));
  Cursor pattern_start = in.cursor();
  // Operators are skipped whole, so the `=` of `==`, `<=` or `..=` is no stop.
  while (!in.is_empty()) {
    std::optional<BinOp> op = peek_operator(in);
    if (op && op->text == "=") break;
    skip_trees(in, op ? op->text.size() : 1);
  }
  if (in.cursor() == pattern_start) return unexpected(in.expected("pattern"));
  MORVANE_TRY(in.parse_punct('='));
  Build b(Expr::Kind::Let);
  // The scrutinee binds tighter than `&&` and `||`: `let p = a && b` is `(let p = a) && b`.
  MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kCompare, false));
  b.add(std::move(operand));
  return finish(in, start, std::move(b));
}

// `return e`, `break 'a e`, `continue 'a`: the value takes the rest of the expression. As in
// the compiler, the value is read without the restriction on struct literals of the context.
ParseResult<Node> parse_jump(ParseStream& in, Cursor start) {
  Expr::Kind kind = in.peek_keyword("return")  ? Expr::Kind::Return
                    : in.peek_keyword("break") ? Expr::Kind::Break
                                               : Expr::Kind::Continue;
  skip_tokens(in, 1);
  Build b(kind);
  if (kind != Expr::Kind::Return && in.peek_lifetime()) MORVANE_TRY(in.parse_lifetime());
  if (kind != Expr::Kind::Continue && can_begin_expr(in, true)) {
    MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kLowest, true));
    b.add(std::move(operand));
  }
  return finish(in, start, std::move(b));
}

// Whether the identifier after the next one (or the token after it) opens a closure: `move |`,
// `async move |`, `static ||`.
bool closure_follows(const ParseStream& in) {
  Cursor c = in.cursor();
  for (int i = 0; i < 3; ++i) {
    auto id = c.ident();
    if (!id || id->first.is_raw()) break;
    std::string_view t = id->first.text();
    if (t != "static" && t != "async" && t != "move") break;
    c = id->second;
  }
  auto p = c.punct();
  return p && p->first.as_char() == '|';
}

bool brace_follows(const ParseStream& in, std::size_t n) {
  return in.peek_cursor(n).group(Delimiter::Brace).has_value();
}

// One operand: a literal, a group, a path and what starts with a keyword.
ParseResult<Node> parse_atom(ParseStream& in, bool allow_struct) {
  Cursor start = in.cursor();
  if (in.peek_group(Delimiter::None)) return parse_none_group(in);
  if (in.peek_literal()) return parse_lit(in);
  if (in.peek_group(Delimiter::Parenthesis)) return parse_paren(in);
  if (in.peek_group(Delimiter::Bracket)) return parse_array(in);
  if (in.peek_group(Delimiter::Brace)) return parse_block_like(in, start, Expr::Kind::Block);
  if (in.peek_punct('|')) return parse_closure(in, allow_struct);
  if (in.peek_lifetime()) {
    MORVANE_TRY(in.parse_lifetime());
    MORVANE_TRY(in.parse_punct(':'));
    return parse_loop_or_block(in, start);
  }
  if (in.peek_punct("::") || in.peek_punct('<')) {
    return parse_path_expr(in, allow_struct);
  }
  if (auto id = in.cursor().ident()) {
    const Ident& ident = id->first;
    std::string_view text = ident.is_raw() ? std::string_view() : ident.text();
    if (text == "true" || text == "false") {
      skip_tokens(in, 1);
      Build b(Expr::Kind::Lit);
      b.expr.lit_kind = LitKind::Bool;
      return finish(in, start, std::move(b));
    }
    if (text == "_") {
      skip_tokens(in, 1);
      return finish(in, start, Build(Expr::Kind::Infer));
    }
    if ((text == "move" || text == "static" || text == "async") && closure_follows(in)) {
      return parse_closure(in, allow_struct);
    }
    // Where `async` is no keyword (a stream read as 2015's), it is a block only before one.
    const Ident* next = in.peek_cursor(1).peek_ident();
    if (text == "async" &&
        (ident.symbol().is_keyword(in.edition()) || in.peek_cursor(1).group(Delimiter::Brace) ||
         (next && !next->is_raw() && next->text() == "move"))) {
      skip_tokens(in, 1);
      in.try_keyword("move");
      return parse_block_like(in, start, Expr::Kind::Async);
    }
    if (text == "unsafe" && brace_follows(in, 1)) {
      skip_tokens(in, 1);
      return parse_block_like(in, start, Expr::Kind::Unsafe);
    }
    if (text == "const" && brace_follows(in, 1)) {
      skip_tokens(in, 1);
      return parse_block_like(in, start, Expr::Kind::Const);
    }
    if (text == "if") return parse_if(in, start);
    if (text == "match") {
      skip_tokens(in, 1);
      Build b(Expr::Kind::Match);
      MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kLowest, false));
      b.add(std::move(operand));
      MORVANE_TRY(parse_block_tokens(in));
      return finish(in, start, std::move(b));
    }
    if (text == "loop" || text == "while" || text == "for") return parse_loop_or_block(in, start);
    if (text == "let") return parse_let(in, start);
    if (text == "return" || text == "break" || text == "continue") {
      return parse_jump(in, start);
    }
    if (ident.is_raw() || !ident.symbol().is_keyword(in.edition()) ||
        ident.symbol().is_path_keyword()) {
      return parse_path_expr(in, allow_struct);
    }
  }
  return unexpected(in.expected("expression"));
}

// `.0` or `.0.1` after `.`: the compiler hands `x.0.1` as `x`, `.`, and the float literal
// `0.1`, which is two tuple indexes.
ParseResult<Node> parse_tuple_index(ParseStream& in, Cursor start, Node base) {
  Cursor at = in.cursor();
  MORVANE_TRY_ASSIGN(Literal lit, in.parse_literal());
  std::string_view text = lit.text();
  auto all_digits = [](std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    if (!all_digits(text)) return unexpected(Error(lit.span(), "expected identifier or integer"));
    Build b(Expr::Kind::Field);
    b.add(std::move(base));
    b.expr.lit = lit;
    return finish(in, start, std::move(b));
  }
  std::string_view first = text.substr(0, dot), second = text.substr(dot + 1);
  if (!all_digits(first) || !all_digits(second)) {
    return unexpected(Error(lit.span(), "expected identifier or integer"));
  }
  Build inner(Expr::Kind::Field);
  inner.add(std::move(base));
  inner.expr.lit = Literal::from_source(first, lit.span());
  int inner_height = inner.height + 1;
  if (inner_height + 1 > kMaxExprHeight) return unexpected(too_deep(in));
  inner.expr.tokens = tokens_between(start, at);
  inner.expr.tokens.push_back(*inner.expr.lit);
  Build outer(Expr::Kind::Field);
  outer.add(Node{std::move(inner.expr), inner_height});
  outer.expr.lit = Literal::from_source(second, lit.span());
  return finish(in, start, std::move(outer));
}

// Postfix steps after an operand: `?`, `.await`, fields, method calls, calls and indexing.
ParseResult<Node> parse_postfix(ParseStream& in, Cursor start, Node e) {
  while (true) {
    if (in.try_punct('?')) {
      Build b(Expr::Kind::Try);
      b.add(std::move(e));
      MORVANE_TRY_ASSIGN(e, finish(in, start, std::move(b)));
    } else if (in.peek_punct('.') && !in.peek_punct("..")) {
      MORVANE_TRY(in.parse_punct('.'));
      if (in.try_keyword("await")) {
        Build b(Expr::Kind::Await);
        b.add(std::move(e));
        MORVANE_TRY_ASSIGN(e, finish(in, start, std::move(b)));
        continue;
      }
      if (in.peek_literal()) {
        MORVANE_TRY_ASSIGN(e, parse_tuple_index(in, start, std::move(e)));
        continue;
      }
      if (!in.peek_any_ident()) return unexpected(in.expected("identifier or integer"));
      // A keyword is no field or method name unless written raw.
      MORVANE_TRY_ASSIGN(Ident member, in.parse_ident());
      std::optional<AngleBracketedGenericArguments> turbofish;
      if (in.peek_punct("::")) {
        MORVANE_TRY_ASSIGN(turbofish, parse_angle_bracketed_args(in, true));
      }
      if (turbofish || in.peek_group(Delimiter::Parenthesis)) {
        MORVANE_TRY_ASSIGN(ParsedGroup args, in.parse_group(Delimiter::Parenthesis));
        Build b(Expr::Kind::MethodCall);
        b.add(std::move(e));
        MORVANE_TRY(parse_comma_list(args.content, b));
        b.expr.member = member;
        PathSegment segment;
        segment.ident = member;
        if (turbofish) {
          segment.arguments.kind = PathArguments::Kind::AngleBracketed;
          segment.arguments.angle_bracketed = std::move(*turbofish);
        }
        Path method;
        method.segments.push_value(std::move(segment));
        b.expr.path = std::move(method);
        MORVANE_TRY_ASSIGN(e, finish(in, start, std::move(b)));
      } else {
        Build b(Expr::Kind::Field);
        b.add(std::move(e));
        b.expr.member = member;
        MORVANE_TRY_ASSIGN(e, finish(in, start, std::move(b)));
      }
    } else if (in.peek_group(Delimiter::Parenthesis)) {
      MORVANE_TRY_ASSIGN(ParsedGroup args, in.parse_group(Delimiter::Parenthesis));
      Build b(Expr::Kind::Call);
      b.add(std::move(e));
      MORVANE_TRY(parse_comma_list(args.content, b));
      MORVANE_TRY_ASSIGN(e, finish(in, start, std::move(b)));
    } else if (in.peek_group(Delimiter::Bracket)) {
      MORVANE_TRY_ASSIGN(ParsedGroup index, in.parse_group(Delimiter::Bracket));
      Build b(Expr::Kind::Index);
      b.add(std::move(e));
      MORVANE_TRY_ASSIGN(auto operand, parse_assoc(index.content, kLowest, true));
      b.add(std::move(operand));
      MORVANE_TRY(index.content.expect_end());
      MORVANE_TRY_ASSIGN(e, finish(in, start, std::move(b)));
    } else {
      return e;
    }
  }
}

// `..`, `..b`, `..=b` where an operand begins.
ParseResult<Node> parse_prefix_range(ParseStream& in, bool allow_struct) {
  Cursor start = in.cursor();
  if (in.peek_punct("...")) return unexpected(in.expected("expression"));
  bool inclusive = in.peek_punct("..=");
  skip_tokens(in, inclusive ? 3 : 2);
  Build b(Expr::Kind::Range, inclusive ? "..=" : "..");
  b.add(absent());
  if (can_begin_expr(in, allow_struct)) {
    MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kRange + 1, allow_struct));
    b.add(std::move(operand));
  } else if (inclusive) {
    return unexpected(in.error("inclusive range with no end"));
  } else {
    b.add(absent());
  }
  return finish(in, start, std::move(b));
}

// Prefix operators (`-`, `!`, `*`, `&`, `&mut`, `&raw const`), read in a loop and applied
// from the innermost outwards, then the operand with its postfix steps.
ParseResult<Node> parse_prefix(ParseStream& in, bool allow_struct) {
  struct Op {
    Cursor start;
    Expr::Kind kind;
    std::string text;
  };
  std::vector<Op> ops;
  // A none-delimited group is one operand, even when what it holds starts like an operator.
  while (!in.peek_group(Delimiter::None)) {
    Cursor at = in.cursor();
    if (in.peek_punct('&')) {
      // `&&x` is two references.
      bool twice = in.peek_punct("&&");
      skip_tokens(in, 1);
      if (twice) {
        ops.push_back({at, Expr::Kind::Reference, "&"});
        at = in.cursor();
        skip_tokens(in, 1);
      }
      std::string text = "&";
      Cursor after_raw = in.cursor().skip();
      auto raw_kind = after_raw.ident();
      if (in.peek_keyword("raw") && raw_kind && !raw_kind->first.is_raw() &&
          (raw_kind->first.text() == "const" || raw_kind->first.text() == "mut")) {
        text = "&raw " + std::string(raw_kind->first.text());
        skip_tokens(in, 2);
      } else if (in.try_keyword("mut")) {
        text = "&mut";
      }
      ops.push_back({at, Expr::Kind::Reference, std::move(text)});
    } else if (in.peek_punct('-') || in.peek_punct('!') || in.peek_punct('*')) {
      char ch = in.cursor().punct()->first.as_char();
      skip_tokens(in, 1);
      ops.push_back({at, Expr::Kind::Unary, std::string(1, ch)});
    } else {
      break;
    }
    if (ops.size() >= static_cast<std::size_t>(kMaxExprHeight)) {
      return unexpected(too_deep(in));
    }
  }
  Node operand;
  if (in.peek_punct("..")) {
    MORVANE_TRY_ASSIGN(operand, parse_prefix_range(in, allow_struct));
  } else {
    Cursor start = in.cursor();
    MORVANE_TRY_ASSIGN(Node atom, parse_atom(in, allow_struct));
    // What extends as far right as it can (a closure's body, the value of `return`) takes no
    // postfix step: `return x as u8.f()` does not call `f` on the `return`.
    // A `return` or `break` without a value does, as the compiler reads `return.f()`.
    Expr::Kind k = atom.expr.kind;
    bool open_ended =
        k == Expr::Kind::Closure || k == Expr::Kind::Let ||
        ((k == Expr::Kind::Return || k == Expr::Kind::Break) && !atom.expr.operands.empty());
    if (open_ended) {
      operand = std::move(atom);
    } else {
      MORVANE_TRY_ASSIGN(operand, parse_postfix(in, start, std::move(atom)));
    }
  }
  for (auto op = ops.rbegin(); op != ops.rend(); ++op) {
    Build b(op->kind, std::move(op->text));
    b.add(std::move(operand));
    MORVANE_TRY_ASSIGN(operand, finish(in, op->start, std::move(b)));
  }
  return operand;
}

// Binary operators binding at least as tightly as `min`, by precedence climbing: operands
// grow in the loop, right operands are parsed one level tighter (or at the same level for the
// right-associative assignments). A run of operators of one precedence (`a + b - c + ...`) is
// read in one loop into one node, so an operator chain of any length is neither a level of the
// stream nor a level of the tree: a chain takes one copy of its tokens and a bounded stack.
ParseResult<Node> parse_assoc(ParseStream& in, int min, bool allow_struct) {
  MORVANE_TRY_ASSIGN(auto guard, in.enter_nested(kExprLevel));
  Cursor start = in.cursor();
  MORVANE_TRY_ASSIGN(Node lhs, parse_prefix(in, allow_struct));
  if (lhs.expr.kind == Expr::Kind::Range) return lhs;
  bool after_compare = false;
  while (true) {
    std::optional<BinOp> op = peek_binop(in);
    if (!op || op->prec < min) break;
    if (op->prec == kCompare && after_compare) {
      return unexpected(in.error("comparison operators cannot be chained"));
    }
    if (op->prec == kCast) {
      skip_tokens(in, 1);
      Build b(Expr::Kind::Cast);
      MORVANE_TRY_ASSIGN(Type ty, parse_type_no_plus(in));
      b.expr.ty = Box<Type>(std::move(ty));
      b.add(std::move(lhs));
      MORVANE_TRY_ASSIGN(lhs, finish(in, start, std::move(b)));
      after_compare = false;
      continue;
    }
    skip_tokens(in, op->text.size());
    if (op->prec == kRange) {
      bool inclusive = op->text == "..=";
      Build b(Expr::Kind::Range, std::string(op->text));
      b.add(std::move(lhs));
      if (can_begin_expr(in, allow_struct)) {
        MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kRange + 1, allow_struct));
        b.add(std::move(operand));
      } else if (inclusive) {
        return unexpected(in.error("inclusive range with no end"));
      } else {
        b.add(absent());
      }
      // A range takes no further operator: `a..b..c` and `a..b = c` are errors.
      return finish(in, start, std::move(b));
    }
    if (op->prec == kAssign) {
      Build b(Expr::Kind::Assign, std::string(op->text));
      b.add(std::move(lhs));
      MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, kAssign, allow_struct));
      b.add(std::move(operand));
      MORVANE_TRY_ASSIGN(lhs, finish(in, start, std::move(b)));
      after_compare = false;
      continue;
    }
    // The chain at this precedence; a comparison takes one operator (they do not chain).
    const int prec = op->prec;
    Build b(Expr::Kind::Binary, std::string(op->text));
    b.add(std::move(lhs));
    while (true) {
      MORVANE_TRY_ASSIGN(auto operand, parse_assoc(in, prec + 1, allow_struct));
      b.add(std::move(operand));
      if (prec == kCompare) break;
      op = peek_binop(in);
      if (!op || op->prec != prec) break;
      skip_tokens(in, op->text.size());
      b.expr.op += ' ';
      b.expr.op += op->text;
    }
    MORVANE_TRY_ASSIGN(lhs, finish(in, start, std::move(b)));
    after_compare = prec == kCompare;
  }
  return lhs;
}

}  // namespace

ParseResult<void> parse_expr_into(ParseStream& input, Expr& out) {
  // A literal that is all its scope holds (the value of `#[doc = "..."]`, which every doc
  // comment becomes) is read here, without the climb through the operator levels: nothing after
  // it can make it more than a literal. The node is the one `parse_lit` makes, within the same
  // nesting level the climb would enter. A literal seen through a none-delimited group is left
  // to the climb, which keeps such a group whole.
  if (const Literal* lit = input.cursor().peek_literal();
      lit && !input.peek_group(Delimiter::None) && input.cursor().after_token().eof()) {
    MORVANE_TRY_ASSIGN(auto guard, input.enter_nested(kExprLevel));
    out.kind = Expr::Kind::Lit;
    out.lit_kind = classify_literal(*lit);
    out.lit = *lit;
    out.tokens.push_back(*lit);
    input.set_cursor(input.cursor().after_token());
    return {};
  }
  MORVANE_TRY_ASSIGN(Node n, parse_assoc(input, kLowest, true));
  out = std::move(n.expr);
  return {};
}

ParseResult<Expr> parse_expr(ParseStream& input) {
  Expr e;
  MORVANE_TRY(parse_expr_into(input, e));
  return e;
}

ParseResult<Expr> parse_expr(const TokenStream& tokens) {
  return parse_all(tokens, [](ParseStream& s) { return parse_expr(s); });
}

bool is_one_expr(const TokenStream& tokens) { return parse_expr(tokens).has_value(); }

const Expr& strip_groups(const Expr& e) {
  const Expr* p = &e;
  while (p->kind == Expr::Kind::Group && !p->operands.empty()) p = &p->operands.front();
  return *p;
}

}  // namespace morvane::syntax
