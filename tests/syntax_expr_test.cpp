/*
 * Checks the expression parser by turning source text into tokens, parsing them and comparing the
 * result with hand-written tables. Trees are compared in a compact prefix form, where `a + b * c`
 * reads `(+ a (* b c))`, so precedence and grouping show up as nested parentheses. That form
 * leaves some parts out, so the main table also prints the parsed expression back and compares a
 * dump of its tokens with a dump of the input. The remaining tests cover literal kinds, where
 * parsing stops, invisible groups, error messages with their columns, and the nesting limit.
 * Lexing registers its text in the global source map, which the error test later asks for columns.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "syntax/expr.hpp"
#include "syntax/lexer.hpp"
#include "tools/readable/dump.hpp"
#include "tools/readable/literal.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::syntax {
namespace {

// Lexes `text` as a file of its own, so every token has a distinct span.
TokenStream lex(std::string_view text) {
  // Registering the text is what lets the error test turn a span back into a column; tokens lexed
  // without a source file would give it nothing to look up.
  const SourceFile& file = SourceMap::global().add("expr.rs", text);
  LexResult r = lex_file(file);
  // A non-fatal check, because the fatal gtest assertions return without a value and so cannot be
  // used in a function that returns one. The caller goes on with an empty stream.
  EXPECT_TRUE(r.has_value()) << text;
  return r ? *r : TokenStream();
}

// Declared ahead because the two printers call each other: a group prints its content as a stream,
// and a stream prints its trees one by one.
std::string text(const TokenStream& tokens);

// The expression, or a failure and an empty expression when it does not parse.
Expr parsed(ParseResult<Expr> result) {
  // The failure is recorded but the test keeps running on a default expression, so callers check
  // the kind or the shape with a fatal assertion before they index into operands.
  if (!result) {
    ADD_FAILURE() << "does not parse: " << result.error().message();
    return Expr{};
  }
  return std::move(*result);
}

// Only a group leaves the switch; the other kinds return their own text. Multi-character operators
// come out as separate characters, because a punctuation token holds a single one: `::` prints as
// `: :`.
std::string tree_text(const TokenTree& t) {
  switch (t.kind()) {
    case TokenTree::Kind::Ident:
      return t.ident()->to_string();
    case TokenTree::Kind::Punct:
      return std::string(1, t.punct()->as_char());
    case TokenTree::Kind::Literal:
      return std::string(t.literal()->text());
    case TokenTree::Kind::Group:
      break;
  }
  // Indexed by the numeric value of the delimiter, so both tables must follow the enumerator
  // order: parenthesis, brace, bracket, none. A reordered enumerator would print the wrong
  // brackets, and an added one would read past the end.
  static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
  static constexpr const char* kClose[] = {")", "}", "]", "»"};
  auto d = static_cast<int>(t.group()->delimiter());
  return kOpen[d] + text(t.group()->stream()) + kClose[d];
}

// Tokens separated by spaces; a none-delimited group as «...».
std::string text(const TokenStream& tokens) {
  std::string out;
  for (const TokenTree& t : tokens) {
    // The space goes before each token except the first, so group content sits tight against its
    // delimiters: `m!(a, b)` becomes `m ! (a , b)`, and an empty group is just `()`.
    if (!out.empty()) out += ' ';
    out += tree_text(t);
  }
  return out;
}

// These words are part of the expected strings in the table below, so changing one means changing
// the rows that use it.
const char* kind_name(Expr::Kind k) {
  using K = Expr::Kind;
  switch (k) {
    case K::Call:
      return "call";
    case K::MethodCall:
      return "method";
    case K::Field:
      return "field";
    case K::Index:
      return "index";
    case K::Tuple:
      return "tuple";
    case K::Array:
      return "array";
    case K::Repeat:
      return "repeat";
    case K::Closure:
      return "closure";
    case K::Struct:
      return "struct";
    case K::Paren:
      return "paren";
    case K::Group:
      return "group";
    case K::Try:
      return "try";
    case K::If:
      return "if";
    case K::Match:
      return "match";
    case K::While:
      return "while";
    case K::ForLoop:
      return "for";
    case K::Let:
      return "let";
    case K::Return:
      return "return";
    case K::Break:
      return "break";
    case K::Await:
      return "await";
    case K::Cast:
      return "as";
    // A kind without a name shows up as `?` in the mismatch message. Kinds that print an operator,
    // a member or their tokens are handled by the caller and need no entry.
    default:
      return "?";
  }
}

// The tree in prefix form: operators and kinds first, then operands; leaves (literals, paths,
// blocks, macros) as their tokens; a missing range end as `_`.
std::string shape(const Expr& e) {
  using K = Expr::Kind;
  // Leaves return here without parentheses, which is why their table rows also state a kind: `x`
  // and `m!(a, b)` would print the same whatever leaf kind the parser chose.
  switch (e.kind) {
    case K::Lit:
    case K::Path:
    case K::Macro:
    case K::Block:
    case K::Unsafe:
    case K::Async:
    case K::Const:
    case K::Loop:
    case K::Infer:
    case K::Continue:
      return text(e.tokens);
    // An empty verbatim node stands for a range end that was not written, so `a..` gives `(.. a
    // _)`. A written `_` prints the same but is the infer kind, which its table row checks
    // separately.
    case K::Verbatim:
      return e.tokens.empty() ? "_" : "verbatim " + text(e.tokens);
    default:
      break;
  }
  std::string out = "(";
  switch (e.kind) {
    case K::Unary:
    case K::Reference:
    case K::Binary:
    case K::Assign:
    case K::Range:
      // For a run of one precedence this string holds the operators in order, separated by spaces:
      // `a - b - c` has `- -` and three operands, giving `(- - a b c)`.
      out += e.op;
      break;
    // A field is either named or numbered. With no member set, the index is in the literal, so
    // that must be present: `x.y` gives `(.y x)` and `x.0` gives `(.0 x)`.
    case K::Field:
      out += "." + (e.member ? e.member->to_string() : std::string(e.lit->text()));
      break;
    // The method path includes its generic arguments, so `x.f::<u8>(1, 2)` prints `.f : : < u8 >`
    // before the receiver and the two arguments.
    case K::MethodCall:
      out += "." + text(e.path->to_token_stream());
      break;
    default:
      out += kind_name(e.kind);
  }
  // Only operand expressions are shown. Match arms, closure parameters and the blocks of an `if`
  // are left out: `match x { _ => 1 }` is `(match x)`, and an `else if` chain lists its conditions
  // in one node. Those parts are covered by comparing tokens instead.
  for (const Expr& o : e.operands) out += " " + shape(o);
  // The target type is not an expression and so not among the operands; it is added last, making
  // `-x as u8` read `(as (- x) u8)`.
  if (e.kind == K::Cast) out += " " + text(e.ty->to_token_stream());
  return out + ")";
}

// Every node prints as a run of the whole expression's tokens, positions and spacing included.
void expect_nodes_print_their_own_tokens(const Expr& e, const std::string& whole) {
  std::string mine = dump(e.tokens);
  // A substring search is enough because the dump carries positions: a node that lost a token, or
  // rebuilt one with another span or spacing, would not match the text of the whole.
  EXPECT_NE(whole.find(mine), std::string::npos) << "node prints\n"
                                                 << mine << "not found in\n"
                                                 << whole;
  for (const Expr& o : e.operands) {
    // A missing range end has no tokens, so there is nothing to look for and nothing below it.
    if (!o.tokens.empty()) expect_nodes_print_their_own_tokens(o, whole);
  }
}

// One row of the forms table: source text, expected prefix form and, for leaves, the expected
// kind. Rows that leave the kind out skip that check.
struct FormCase {
  std::string_view input;
  std::string_view shape;
  // For leaves, which print as their tokens: the kind they must have.
  std::optional<Expr::Kind> kind = std::nullopt;
};

// Each row is checked for its prefix form and for printing back unchanged. As an example of
// reading the mixed rows, `c >> &mut 6 -= 7 > a .. &y` splits first at the loosest operator `-=`,
// then its right side at `..`, leaving `7 > a` and `&y` as the range ends.
TEST(Expr, FormsAndPrecedence) {
  const FormCase cases[] = {
      // Operands.
      {.input = "x", .shape = "x", .kind = Expr::Kind::Path},
      {.input = "a::b::<T>::c", .shape = "a : : b : : < T > : : c", .kind = Expr::Kind::Path},
      {.input = "::std::f", .shape = ": : std : : f", .kind = Expr::Kind::Path},
      {.input = "<T as Tr>::X", .shape = "< T as Tr > : : X", .kind = Expr::Kind::Path},
      {.input = "<[u8]>::len", .shape = "< [u8] > : : len", .kind = Expr::Kind::Path},
      {.input = "Self", .shape = "Self", .kind = Expr::Kind::Path},
      {.input = "_", .shape = "_", .kind = Expr::Kind::Infer},
      {.input = "m!(a, b)", .shape = "m ! (a , b)", .kind = Expr::Kind::Macro},
      {.input = "a::m![1]", .shape = "a : : m ! [1]", .kind = Expr::Kind::Macro},
      {.input = "m! {}", .shape = "m ! {}", .kind = Expr::Kind::Macro},
      {.input = "(x)", .shape = "(paren x)"},
      {.input = "()", .shape = "(tuple)"},
      {.input = "(x,)", .shape = "(tuple x)"},
      {.input = "(a, b + c)", .shape = "(tuple a (+ b c))"},
      {.input = "[]", .shape = "(array)"},
      {.input = "[a, b,]", .shape = "(array a b)"},
      {.input = "[0u8; N * 2]", .shape = "(repeat 0u8 (* N 2))"},
      {.input = "{ let x = 1; x }", .shape = "{let x = 1 ; x}", .kind = Expr::Kind::Block},
      {.input = "unsafe { f() }", .shape = "unsafe {f ()}", .kind = Expr::Kind::Unsafe},
      {.input = "async move {}", .shape = "async move {}", .kind = Expr::Kind::Async},
      {.input = "const { 3 }", .shape = "const {3}", .kind = Expr::Kind::Const},
      {.input = "'a: loop { break 'a; }",
       .shape = "' a : loop {break ' a ;}",
       .kind = Expr::Kind::Loop},
      {.input = "S { a: 1, b, 0: c, ..base }", .shape = "(struct 1 b c base)"},
      {.input = "S {}", .shape = "(struct)"},
      {.input = "|| 1", .shape = "(closure 1)"},
      {.input = "|a, (b, c): (u8, u8), Foo::Bar(d)| a + b", .shape = "(closure (+ a b))"},
      {.input = "move |x: Vec<u8>| -> usize { x.len() }", .shape = "(closure {x . len ()})"},
      {.input = "|x| |y| x", .shape = "(closure (closure x))"},
      {.input = "if a { 1 } else if let Some(x) = b && c { 2 } else { 3 }",
       .shape = "(if a (&& (let b) c))"},
      {.input = "if x == S {} else {}", .shape = "(if (== x S))"},
      {.input = "match x { _ => 1 }", .shape = "(match x)"},
      {.input = "while i < n {}", .shape = "(while (< i n))"},
      {.input = "for (i, x) in v.iter() {}", .shape = "(for (.iter v))"},
      {.input = "return a + b", .shape = "(return (+ a b))"},
      {.input = "return.f", .shape = "(.f (return))"},  // no value: a postfix step applies
      {.input = "for x in return S { a } {}", .shape = "(for (return (struct a)))"},
      {.input = "<S as Tr>::A { x: 1 }", .shape = "(struct 1)"},
      {.input = "break 'outer", .shape = "(break)"},
      {.input = "continue", .shape = "continue", .kind = Expr::Kind::Continue},
      // Postfix steps bind tightest, left to right.
      {.input = "f(a)(b)", .shape = "(call (call f a) b)"},
      {.input = "f()", .shape = "(call f)"},
      {.input = "x.y.z", .shape = "(.z (.y x))"},
      {.input = "x.f::<u8>(1, 2)", .shape = "(.f : : < u8 > x 1 2)"},
      {.input = "x.0", .shape = "(.0 x)"},
      {.input = "x.0.1", .shape = "(.1 (.0 x))"},
      {.input = "a[i][j]", .shape = "(index (index a i) j)"},
      {.input = "x?.y", .shape = "(.y (try x))"},
      {.input = "f.await?", .shape = "(try (await f))"},
      {.input = "1.max(2)", .shape = "(.max 1 2)"},
      // Prefix operators bind looser than postfix, tighter than `as`.
      {.input = "-x.y", .shape = "(- (.y x))"},
      {.input = "!*x", .shape = "(! (* x))"},
      {.input = "-1", .shape = "(- 1)"},
      {.input = "&mut x", .shape = "(&mut x)"},
      {.input = "&&x", .shape = "(& (& x))"},
      {.input = "&&mut x", .shape = "(& (&mut x))"},
      {.input = "&raw const x", .shape = "(&raw const x)"},
      {.input = "-x as u8", .shape = "(as (- x) u8)"},
      {.input = "x as u8 as u16", .shape = "(as (as x u8) u16)"},
      {.input = "a * b as i64", .shape = "(* a (as b i64))"},
      // Binary levels, tightest first, and left associativity.
      // A run of one precedence is one node, its operators in order.
      {.input = "a - b - c", .shape = "(- - a b c)"},
      {.input = "a + b * c % d", .shape = "(+ a (* % b c d))"},
      {.input = "a * b + c - d * e", .shape = "(+ - (* a b) c (* d e))"},
      {.input = "a << b + c", .shape = "(<< a (+ b c))"},
      {.input = "a & b << c", .shape = "(& a (<< b c))"},
      {.input = "a ^ b & c", .shape = "(^ a (& b c))"},
      {.input = "a | b ^ c", .shape = "(| a (^ b c))"},
      {.input = "a == b | c", .shape = "(== a (| b c))"},
      {.input = "a && b != c", .shape = "(&& a (!= b c))"},
      {.input = "a || b && c", .shape = "(|| a (&& b c))"},
      {.input = "a >= b && c <= d", .shape = "(&& (>= a b) (<= c d))"},
      {.input = "1 << 4 | 1 >> 2", .shape = "(| (<< 1 4) (>> 1 2))"},
      // Ranges: below `||`, ends optional.
      {.input = "a..b", .shape = "(.. a b)"},
      {.input = "a || b..c && d", .shape = "(.. (|| a b) (&& c d))"},
      {.input = "a..", .shape = "(.. a _)"},
      {.input = "..b", .shape = "(.. _ b)"},
      {.input = "..", .shape = "(.. _ _)"},
      {.input = "..=b + 1", .shape = "(..= _ (+ b 1))"},
      {.input = "x[1..]", .shape = "(index x (.. 1 _))"},
      // Assignment: loosest, right-associative.
      {.input = "a = b = c", .shape = "(= a (= b c))"},
      {.input = "a += b << c", .shape = "(+= a (<< b c))"},
      {.input = "a <<= 1", .shape = "(<<= a 1)"},
      {.input = "x = 0..n", .shape = "(= x (.. 0 n))"},
      {.input = "a = |x| x + 1", .shape = "(= a (closure (+ x 1)))"},
      // Mixed forms, each the structure of the compiler's own syntax tree for it.
      {.input = "c >> &mut 6 -= 7 > a .. &y", .shape = "(-= (>> c (&mut 6)) (.. (> 7 a) (& y)))"},
      {.input = "*(y & (&mut &mut b as u8 == a) as u8 + 5) / *-z",
       .shape =
           "(/ (* (paren (& y (+ (as (paren (== (as (&mut (&mut b)) u8) a)) u8) 5)))) (* (- z)))"},
      {.input = "a |= &3 as u8 + &0 ^ a", .shape = "(|= a (^ (+ (as (& 3) u8) (& 0)) a))"},
      {.input = "-2?.m() = -x += &(a) > c",
       .shape = "(= (- (.m (try 2))) (+= (- x) (> (& (paren a)) c)))"},
  };
  for (const FormCase& c : cases) {
    TokenStream tokens = lex(c.input);
    ParseResult<Expr> e = parse_expr(tokens);
    // Fatal, since the lines below dereference the result. The checks after it are not, so one
    // wrong row does not hide the others.
    ASSERT_TRUE(e.has_value()) << c.input << ": " << e.error().message();
    EXPECT_EQ(shape(*e), c.shape) << c.input;
    if (c.kind) {
      EXPECT_EQ(e->kind, *c.kind) << c.input;
    }
    // The input's dump is the reference twice: for the printed expression as a whole, and for the
    // nodes inside it.
    std::string whole = dump(tokens);
    TokenStream printed;
    e->to_tokens(printed);
    EXPECT_EQ(dump(printed), whole) << c.input;
    // The split tuple index prints a literal of its own; every other node is a run of tokens.
    if (c.input != "x.0.1") expect_nodes_print_their_own_tokens(*e, whole);
  }
}

// The lexer reads `0.1` after the dot as one float, so the parser has to make two index literals
// out of a single token, giving `(.1 (.0 x))`.
TEST(Expr, TupleIndexOfAFloatLiteralSplitsIntoTwoFields) {
  TokenStream tokens = lex("x.0.1");
  ASSERT_EQ(tokens.size(), 3u);  // `x`, `.`, `0.1`
  Expr e = parsed(parse_expr(tokens));
  ASSERT_EQ(e.kind, Expr::Kind::Field);
  EXPECT_EQ(e.lit->text(), "1");
  // The outer field is the last step, so `x.0` is its operand. Its own tokens are `x`, `.` and a
  // new literal `0` that does not occur in the input, which is why the table above exempts this
  // row from the token search.
  const Expr& inner = e.operands[0];
  ASSERT_EQ(inner.kind, Expr::Kind::Field);
  EXPECT_EQ(inner.lit->text(), "0");
  ASSERT_EQ(inner.tokens.size(), 3u);
  EXPECT_EQ(inner.tokens[2].literal()->text(), "0");
  // Both halves keep the span of the whole float, so an error about either index points at the
  // token the user wrote.
  EXPECT_EQ(inner.tokens[2].span(), tokens[2].span());
  EXPECT_EQ(e.lit->span(), tokens[2].span());
}

struct LitCase {
  std::string_view input;
  LitKind kind;
};

// Kinds are checked by two routes, from the bare text and through the parser, which must agree. A
// literal that cannot be classified still parses as a literal expression with its text intact;
// only its kind is verbatim.
TEST(Expr, LiteralKindsAsTheCompilerReadsThem) {
  const LitCase cases[] = {
      {"\"s\"", LitKind::Str},
      {"r\"a\"", LitKind::Str},
      {"r#\"a\"#", LitKind::Str},
      {"r##\"a\"#b\"##", LitKind::Str},
      {"\"a\\\"b\"", LitKind::Str},
      {"b\"ab\"", LitKind::ByteStr},
      {"br#\"x\"#", LitKind::ByteStr},
      {"c\"a\"", LitKind::CStr},
      {"cr#\"a\"#", LitKind::CStr},
      {"b'a'", LitKind::Byte},
      {"'c'", LitKind::Char},
      {"'\\''", LitKind::Char},
      {"1", LitKind::Int},
      {"1_000", LitKind::Int},
      {"0x_ff", LitKind::Int},
      {"0xffu8", LitKind::Int},
      {"0x1f32", LitKind::Int},  // hexadecimal digits, no suffix
      {"0o7", LitKind::Int},
      {"0b1", LitKind::Int},
      {"1usize", LitKind::Int},
      {"340282366920938463463374607431768211455", LitKind::Int},  // u128::MAX
      {"1.0", LitKind::Float},
      {"1.", LitKind::Float},
      {"1e3", LitKind::Float},
      {"1E+3", LitKind::Float},
      {"1.0e-3", LitKind::Float},
      {"1_e3", LitKind::Float},
      {"1.5_f64", LitKind::Float},
      {"1f32", LitKind::Float},  // an integer token, a float by its suffix
      {"1e3f32", LitKind::Float},
      // What the compiler's literal check rejects stays unclassified.
      {"1u7", LitKind::Verbatim},
      {"1u8f32", LitKind::Verbatim},
      {"1.0x", LitKind::Verbatim},
      {"1e3u8", LitKind::Verbatim},
      {"0b1f32", LitKind::Verbatim},                                   // binary float literal
      {"340282366920938463463374607431768211456", LitKind::Verbatim},  // too large
      {"\"s\"xyz", LitKind::Verbatim},
      {"'c'suf", LitKind::Verbatim},
  };
  for (const LitCase& c : cases) {
    EXPECT_EQ(classify_literal(c.input), c.kind) << c.input;
    Expr e = parsed(parse_expr(lex(c.input)));
    EXPECT_EQ(e.kind, Expr::Kind::Lit) << c.input;
    EXPECT_EQ(e.lit_kind, c.kind) << c.input;
    ASSERT_TRUE(e.lit) << c.input;
    EXPECT_EQ(e.lit->text(), c.input);
  }
  // Negative numbers as the host's constructors write them are one literal token.
  EXPECT_EQ(classify_literal(unsuffixed_literal(std::int64_t{-7})), LitKind::Int);
  // A leading minus is accepted only as part of one token's text. Lexed source never takes this
  // route: `-1` there is a unary minus over the literal `1`, as the forms table shows.
  EXPECT_EQ(classify_literal("-1.5f32"), LitKind::Float);
  EXPECT_EQ(classify_literal("-x"), LitKind::Verbatim);

  // Booleans have no literal token to hold, so code that reads the literal of such an expression
  // must look at the literal kind first.
  for (std::string_view b : {"true", "false"}) {
    Expr e = parsed(parse_expr(lex(b)));
    EXPECT_EQ(e.kind, Expr::Kind::Lit);
    EXPECT_EQ(e.lit_kind, LitKind::Bool);
    EXPECT_FALSE(e.lit);
  }
  // A raw identifier is a path, not a boolean.
  EXPECT_EQ(parse_expr(lex("r#true"))->kind, Expr::Kind::Path);
}

// The whole stream has to be used up: `1 2` and `a, b` begin with a valid expression but leave
// tokens over. `a::"x"` fails inside the path, and an empty stream is no expression.
TEST(Expr, OneExpressionTest) {
  EXPECT_TRUE(is_one_expr(lex("\"x\"")));
  EXPECT_TRUE(is_one_expr(lex("-1")));
  EXPECT_TRUE(is_one_expr(lex("f(1, 2)")));
  EXPECT_TRUE(is_one_expr(lex("|a, b| a")));
  EXPECT_FALSE(is_one_expr(lex("1 2")));
  EXPECT_FALSE(is_one_expr(lex("a, b")));
  EXPECT_FALSE(is_one_expr(lex("a::\"x\"")));
  EXPECT_FALSE(is_one_expr(TokenStream()));
}

// Parsing from a stream leaves what follows for the caller, unlike parsing a token stream, where
// `1 2` is an error. Argument lists and similar callers depend on this.
TEST(Expr, StopsAtTheCommaOrSemicolonThatEndsIt) {
  TokenStream tokens = lex("1 << 2, B");
  TokenBuffer buffer(tokens);
  ParseStream input(buffer);
  Expr e = parsed(parse_expr(input));
  EXPECT_EQ(shape(e), "(<< 1 2)");
  // The comma must still be next, which shows that the parser neither consumed nor rejected it.
  EXPECT_TRUE(input.peek_punct(','));
}

TEST(Expr, NoneDelimitedGroupIsOneOperandAndPrintsAsWritten) {
  // «1 + 2» * 3, as a macro substitutes an expression fragment.
  TokenStream inner = lex("1 + 2");
  // The pieces are lexed separately and joined because a none-delimited group has no spelling in
  // source text.
  TokenStream rest = lex("* 3");
  TokenStream tokens{Group(Delimiter::None, inner, inner[0].span())};
  tokens.extend(rest);
  Expr e = parsed(parse_expr(tokens));
  // Without the group the same tokens would read as `(+ 1 (* 2 3))`; the group keeps the sum
  // together as the left operand.
  ASSERT_EQ(shape(e), "(* (group (+ 1 2)) 3)");
  EXPECT_EQ(text(e.tokens), "«1 + 2» * 3");
  EXPECT_EQ(text(e.operands[0].tokens), "«1 + 2»");

  // A group whose content starts like a prefix operator is still one operand.
  TokenStream neg = lex("-1");
  // The minus must stay inside its group: the result is a sum whose first operand is the group,
  // not a negation that spans more of the input.
  TokenStream plus = lex("+ 2");
  TokenStream sum{Group(Delimiter::None, neg, neg[0].span())};
  sum.extend(plus);
  EXPECT_EQ(shape(parsed(parse_expr(sum))), "(+ (group (- 1)) 2)");

  // A substituted literal is still that literal to whoever looks through the group.
  TokenStream lit = lex("\"x\"");
  Expr g = parsed(parse_expr(TokenStream{Group(Delimiter::None, lit, lit[0].span())}));
  EXPECT_EQ(g.kind, Expr::Kind::Group);
  // The parser keeps the group as a node of its own, so code asking whether an argument is a
  // string literal has to strip groups first.
  EXPECT_EQ(strip_groups(g).kind, Expr::Kind::Lit);
  EXPECT_EQ(strip_groups(g).lit_kind, LitKind::Str);
}

// Columns count from 1: in `1 2` the unexpected `2` is at column 3.
struct ErrorCase {
  std::string_view input;
  std::string_view message;
  std::uint32_t column;  // 0: at the end of the input
};

// Messages and positions are both part of the contract. Leftover tokens are reported where they
// start: `a..b = c` ends after the range, so the error is at the `=` in column 6.
TEST(Expr, Errors) {
  const ErrorCase cases[] = {
      {"", "unexpected end of input, expected expression", 0},
      {"1 +", "unexpected end of input, expected expression", 0},
      {", 1", "expected expression", 1},
      {"1 2", "unexpected token", 3},
      {"(1 2)", "expected `,`", 4},
      {"f(1 2)", "expected `,`", 5},
      {"[1 2]", "expected `,` or `;`", 4},
      {"[1; 2 3]", "unexpected token", 7},
      {"S { a: 1 b: 2 }", "expected `,`", 10},
      {"a < b < c", "comparison operators cannot be chained", 7},
      {"a == b != c", "comparison operators cannot be chained", 8},
      {"a..b..c", "unexpected token", 5},
      {"a..b = c", "unexpected token", 6},
      {"a ..=", "inclusive range with no end", 0},
      {"x.", "unexpected end of input, expected identifier or integer", 0},
      {"x.1e3", "expected identifier or integer", 3},
      {"|a: u8 b| a", "expected `,` or `|`", 8},
      {"|a", "unexpected end of input, expected `,` or `|`", 0},
      {"|x| -> u8 x", "expected curly braces", 11},
      {"if x { 1 } else 2", "expected curly braces", 17},
      {"'a: x", "expected one of: `loop`, `while`, `for`, curly braces", 5},
      {"<T>", "unexpected end of input, expected `::`", 0},
      {"1 => 2", "unexpected token", 3},
      {"x.move", "expected identifier, found keyword `move`", 3},
      {"x as u8.f()", "unexpected token", 8},
      {"|x| x as u8.f()", "unexpected token", 12},
  };
  for (const ErrorCase& c : cases) {
    ParseResult<Expr> e = parse_expr(lex(c.input));
    ASSERT_FALSE(e.has_value()) << c.input;
    EXPECT_EQ(e.error().message(), c.message) << c.input;
    // The lookup works on the span alone, through the file registered when the text was lexed.
    auto loc = SourceMap::global().locate(e.error().span());
    // At the end of the input there is no token to point at, so the span is expected to be the
    // call site instead of a place in the text.
    if (c.column == 0) {
      EXPECT_TRUE(e.error().span().is_call_site()) << c.input;
    } else {
      ASSERT_TRUE(loc) << c.input;
      EXPECT_EQ(loc->column, c.column) << c.input;
    }
  }
}

// Covers nesting by delimiters, prefix operators, right-associative assignment, closures, and
// steps that nest to the left. The last group matters too: `x.f().f()` can be read in a loop, yet
// its tree is as deep as the run is long, and code that recurses over operands, as the prefix
// printer here does, would go just as deep.
TEST(Expr, DeepNestingIsASyntaxError) {
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const int n = 20'000;  // far past the limit, and deep enough to overflow a stack that recursed
  const std::string deep[] = {
      repeat("(", n) + "1" + repeat(")", n),
      repeat("[", n) + repeat("]", n),
      repeat("-", n) + "1",
      repeat("&&", n) + "x",
      "x" + repeat(".f()", n),  // postfix steps nest to the left
      repeat("a = ", n) + "1",
      repeat("|x| ", n) + "1",
      repeat("f(", n) + repeat(")", n),
      repeat("S { a: ", n) + repeat("}", n),
      "x" + repeat(" as T", n),
  };
  for (const std::string& s : deep) {
    ParseResult<Expr> e = parse_expr(lex(s));
    // The inputs are tens of thousands of characters long, so a failure names only the first 20.
    ASSERT_FALSE(e.has_value()) << s.substr(0, 20);
    EXPECT_EQ(e.error().message(), "nesting is too deep") << s.substr(0, 20);
  }
  // The lower bound: 200 nested parentheses must still parse, so the limit cannot be tightened
  // below that without failing here.
  EXPECT_TRUE(parse_expr(lex(repeat("(", 200) + "1" + repeat(")", 200))).has_value());
}

// A run of binary operators is one node however long, not a level of nesting: a sum of many
// terms is read, printed back and dropped at the cost of its tokens.
TEST(Expr, OperatorChainsAreNotNesting) {
  std::string sum = "1";
  // Every third operator, starting with the first, is a minus, so the run begins `- + + -`. Mixing
  // the two shows that operators of equal precedence share a node even when they differ.
  for (int i = 0; i < 100'000; ++i) sum += i % 3 == 0 ? " - 1" : " + 1";
  ParseResult<Expr> e = parse_expr(lex(sum));
  ASSERT_TRUE(e.has_value()) << e.error().message();
  EXPECT_EQ(e->kind, Expr::Kind::Binary);
  // 100,000 operators join 100,001 operands, and one token for each of them makes 200,001.
  EXPECT_EQ(e->operands.size(), 100'001u);
  // Each operator takes two characters with its space, so eight characters cover the first four.
  EXPECT_EQ(e->op.substr(0, 8), "- + + - ");
  EXPECT_EQ(e->tokens.size(), 200'001u);
  // Levels inside a chain still nest: each term here is a product, and the chain of sums
  // holds them side by side.
  std::string mixed = "a * b";
  // Shift binds looser than plus, so the top node is a run of 10,000 shifts. Its operands are `a *
  // b + a * b`, then `c + a * b` repeated, and finally `c`. The tree stays a few levels deep
  // however many terms are added, well within the nesting limit.
  for (int i = 0; i < 10'000; ++i) mixed += " + a * b << c";
  ParseResult<Expr> m = parse_expr(lex(mixed));
  ASSERT_TRUE(m.has_value()) << m.error().message();
  EXPECT_EQ(m->kind, Expr::Kind::Binary);
}

}  // namespace
}  // namespace morvane::syntax
