// The parser of Rust items: the parser state every grammar function reads through, the
// lookahead that words "expected X or Y" errors, and the entry points.
//
// A `ParseStream` is a cursor (see `syntax/cursor.hpp`) plus a pointer to the nesting state (kept
// by the buffer the parse started on). Grammar functions take a `ParseStream&`, read from it and
// leave it after what they read; on failure they return a `syntax::Error` and where they leave the
// stream is unspecified, so a caller that wants to try a parse and fall back works on a `fork()`
// and `advance_to`s it only on success. The content of a delimited group is read through a stream
// of its own (`group`), which shares the nesting state; when a grammar function is done with a
// group it calls `expect_end()`, which reports leftover tokens as "unexpected token". The
// grammar itself is in `syntax/parse/`, one file per area (see `syntax/parse/grammar.hpp`).
//
// Messages follow one wording: "expected `,`", "expected identifier", and at the end of the
// input "unexpected end of input, expected `,`", at the span of the close delimiter of the
// group being read. `Lookahead` collects the names of what was peeked at and words one error
// for all of them.
//
// Recursion (types in types, bounds in parentheses, expressions in expressions) goes through
// `enter_nested()`; past `kMaxNesting` levels, or past the native stack the parse may take, the
// parse fails with "nesting is too deep". What it may take is `kStackBudget` below where it
// began, and never closer than `kStackReserve` to the end of the thread's own stack where the
// platform tells where that is (Linux with glibc); elsewhere the budget is cut to what fits a
// thread of 2 MiB. So a parse answers on the compiler's macro thread and on any thread a test
// harness or a program gives, and every walk over what was parsed takes less than the parse
// did. A level costs a different amount per form (a parenthesized type, a generic argument
// list, a boxed closure type; see bench/README.md for the figures); a run of binary operators
// is read in a loop and is no level at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "syntax/ast.hpp"
#include "syntax/cursor.hpp"
#include "syntax/error.hpp"
#include "syntax/lexer.hpp"

namespace morvane::syntax {

// An identifier that is not a keyword of `edition` (nor `_`), or a raw one: one comparison of
// its symbol (see `Symbol::is_reserved_word`).
inline bool is_plain_ident(const Ident& ident, Edition edition = kEdition) {
  return ident.is_raw() || !ident.symbol().is_reserved_word(edition);
}

class ParseStream;

// The message of a parse that went deeper than `ParseStream::kMaxNesting` allows: a limit of the
// parser, not a fault of the input, so a caller may report it differently from a syntax error.
inline constexpr std::string_view kTooDeepMessage = "nesting is too deep";
bool is_too_deep(const Error& error);

// A guard for the levels of nesting entered by one `enter_nested`; they are left when the
// guard is destroyed.
class NestingGuard {
 public:
  NestingGuard(NestingGuard&& o) noexcept : nesting_(o.nesting_), levels_(o.levels_) {
    o.nesting_ = nullptr;
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  NestingGuard& operator=(NestingGuard&&) = delete;
  ~NestingGuard() {
    if (nesting_) nesting_->depth -= levels_;
  }

 private:
  friend class ParseStream;
  NestingGuard(TokenBuffer::Nesting* nesting, int levels) : nesting_(nesting), levels_(levels) {}
  TokenBuffer::Nesting* nesting_;
  int levels_;
};

class Lookahead;
struct ParsedGroup;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif
#if defined(__OPTIMIZE__)
inline constexpr bool kOptimized = true;
#else
inline constexpr bool kOptimized = false;
#endif

class ParseStream {
 public:
  // Levels of nesting a parse may enter.
  static constexpr int kMaxNesting = 4096;
  // The native stack a parse may take below where it began, whatever its levels. Unoptimized
  // (a user's `CXXFLAGS=-O0`), frames are larger still, so the budget is too and the same
  // depths parse. Under AddressSanitizer every frame carries redzones several times its
  // own size, so the same input takes several times the stack.
  static constexpr std::size_t kStackBudget = kSanitized   ? std::size_t{6} << 20   // 6 MiB
                                              : kOptimized ? std::size_t{5} << 19   // 2.5 MiB
                                                           : std::size_t{3} << 20;  // 3 MiB
  // The stack left untouched at the end of the thread's: for the frames of the level being
  // entered, the error's making, and what runs after the parse.
  static constexpr std::size_t kStackReserve = kSanitized ? std::size_t{1} << 20   // 1 MiB
                                                          : std::size_t{1} << 18;  // 256 KiB
  // The budget where the thread's stack is not known: what a thread of 2 MiB holds below the
  // frames of a macro or a test that calls the engine.
  static constexpr std::size_t kUnknownStackBudget = std::size_t{1} << 20;  // 1 MiB

  // A stream over a buffer; the buffer must outlive the stream. Where no parse of the buffer is
  // under way, a new one begins here, for the stack budget.
  //
  // `edition` decides which words are keywords where the grammar wants an identifier (a name,
  // a path segment) or tells an identifier from a keyword. The engine's own text is read in
  // `kEdition`. Items that the host parsed are read in `Edition::Rust2015`, whose keywords are
  // keywords in every edition: the tokens do not say their crate's edition, and a word that a
  // later edition reserves (`async`, `dyn`, `try`) can stand where an identifier does only in
  // a crate where it is one. Where the grammar reads such a word as a keyword first (`dyn`
  // before a bound, an `async` block), it does so in every edition.
  explicit ParseStream(const TokenBuffer& buffer, Edition edition = kEdition);
  ParseStream(Cursor cursor, TokenBuffer::Nesting* nesting, Edition edition)
      : cursor_(cursor), nesting_(nesting), edition_(edition) {}

  Cursor cursor() const { return cursor_; }
  void set_cursor(Cursor c) { cursor_ = c; }
  bool is_empty() const { return cursor_.eof(); }
  // The span of the next token, or of the end of the input (see the file comment).
  Span span() const { return cursor_.span(); }

  // A copy to try a parse on; `advance_to` moves this stream to where the copy got.
  ParseStream fork() const { return *this; }
  // A stream over another buffer (tokens this parse took out and re-reads) that shares this
  // stream's nesting state, so re-reading cannot reset the nesting limit or the stack budget.
  ParseStream sub_stream(const TokenBuffer& buffer) const {
    return ParseStream(buffer.begin(), nesting_, edition_);
  }
  void advance_to(const ParseStream& fork) { cursor_ = fork.cursor_; }
  Edition edition() const { return edition_; }

  // ---- peeking (never consumes) ----
  // The next token is the punctuation `ch` (its spacing is not looked at).
  bool peek_punct(char ch) const {
    const Punct* p = cursor_.peek_punct();
    return p && p->as_char() == ch;
  }
  // The next tokens spell `op` (one to three characters), joint up to the last.
  bool peek_punct(std::string_view op) const;
  // The next token is the identifier `kw`, not raw.
  bool peek_keyword(std::string_view kw) const;
  // The same for a keyword given as its symbol (`Symbol::keyword("dyn")`): a
  // comparison of indices, for the tests the grammar makes at every type and argument.
  bool peek_keyword(Symbol kw) const {
    const Ident* i = cursor_.peek_ident();
    return i && !i->is_raw() && i->symbol() == kw;
  }
  // The next token is an identifier that is not a keyword (or a raw one).
  bool peek_ident() const {
    const Ident* i = cursor_.peek_ident();
    return i && is_plain_ident(*i, edition_);
  }
  // The next token is any identifier, keywords included.
  bool peek_any_ident() const { return cursor_.peek_ident() != nullptr; }
  // The next tokens are a lifetime `'a`.
  bool peek_lifetime() const;
  bool peek_literal() const { return cursor_.peek_literal() != nullptr; }
  // The next tree is a group of `delimiter` (with `None`: a none-delimited group).
  bool peek_group(Delimiter delimiter) const { return cursor_.peek_group(delimiter) != nullptr; }
  // The same tests `n` token trees ahead (0 is the next).
  Cursor peek_cursor(std::size_t n) const;

  // ---- consuming ----
  // Inline for the match, which is what nearly every call finds; the error is made out of line.
  ParseResult<Punct> parse_punct(char ch) {
    const Punct* p = cursor_.peek_punct();
    if (!p || p->as_char() != ch) return unexpected(punct_error(ch));
    cursor_ = cursor_.after_token();
    return *p;
  }
  ParseResult<Punct2> parse_punct2(std::string_view op);  // `::`, `->`, ...
  std::optional<Punct> try_punct(char ch) {
    const Punct* p = cursor_.peek_punct();
    if (!p || p->as_char() != ch) return std::nullopt;
    cursor_ = cursor_.after_token();
    return *p;
  }
  std::optional<Punct2> try_punct2(std::string_view op);
  // A non-keyword identifier ("expected identifier").
  ParseResult<Ident> parse_ident() {
    const Ident* i = cursor_.peek_ident();
    if (!i || !is_plain_ident(*i, edition_)) return unexpected(ident_error());
    cursor_ = cursor_.after_token();
    return *i;
  }
  // Any identifier, keywords included.
  ParseResult<Ident> parse_any_ident();
  // The identifier `kw` ("expected `kw`").
  ParseResult<Ident> parse_keyword(std::string_view kw);
  std::optional<Ident> try_keyword(std::string_view kw);
  ParseResult<Lifetime> parse_lifetime();
  ParseResult<Literal> parse_literal();
  // One token tree ("unexpected end of input" at the end).
  ParseResult<TokenTree> parse_token_tree();
  // The content of a group of `delimiter`, as a stream of its own.
  ParseResult<ParsedGroup> parse_group(Delimiter delimiter);
  // Token trees up to (not including) the first tree for which `stop` is true, or the end.
  TokenStream take_until(bool (*stop)(const ParseStream&));

  // "unexpected token" at the next token when the stream is not empty.
  // Inline for the test: every group a grammar function reads ends with it.
  ParseResult<void> expect_end() const {
    if (is_empty()) return {};
    return unexpected(end_error());
  }

  // ---- errors ----
  // An error at the next token (or the end of the input) with `message`.
  Error error(std::string message) const;
  // "expected WHAT" at the next token, or "unexpected end of input, expected WHAT".
  Error expected(std::string_view what) const;
  Lookahead lookahead() const;

  // ---- nesting ----
  // Inline: every type and every generic argument list enters a level.
  // Enters `levels` levels (a level of an expression counts as several), or fails when they
  // would pass `kMaxNesting` or the parse has taken `kStackBudget` of the native stack: the
  // stack a level takes differs from one form to another and from one build to another, and
  // the budget holds for all of them.
  // Always inline, so the local whose address it reads is in its caller's frame.
  [[gnu::always_inline]] ParseResult<NestingGuard> enter_nested(int levels = 1) {
    const char here = 0;
    if (nesting_->depth + levels > kMaxNesting ||
        reinterpret_cast<std::uintptr_t>(&here) < nesting_->stack_limit) [[unlikely]]
      return unexpected(nesting_error());
    nesting_->depth += levels;
    return NestingGuard(nesting_, levels);
  }

 private:
  Error nesting_error() const;
  // The error of `expect_end` at the next token.
  Error end_error() const;
  // The errors of `parse_punct` and `parse_ident` at the next token.
  Error punct_error(char ch) const;
  Error ident_error() const;

  Cursor cursor_;
  TokenBuffer::Nesting* nesting_;  // the state of the buffer the parse started on
  Edition edition_ = kEdition;
};

// The content of a parsed group: its spans, its delimiter and a stream over its content.
struct ParsedGroup {
  DelimSpan span;
  Delimiter delimiter;
  const Group* group;  // the group as written (lives as long as the buffer)
  ParseStream content;
};

// Records what a grammar function peeked at, to word the error when none matched: one name
// gives "expected X", two "expected X or Y", more "expected one of: X, Y, Z"; at the end of the
// input the message starts with "unexpected end of input, ".
class Lookahead {
 public:
  explicit Lookahead(const ParseStream& input) : input_(&input) {}

  bool punct(char ch);
  bool punct(std::string_view op);
  bool keyword(std::string_view kw);
  bool ident();                     // "identifier"
  bool lifetime();                  // "lifetime"
  bool literal();                   // "literal"
  bool group(Delimiter delimiter);  // "parentheses", "curly braces", "square brackets"
  // A test of the caller's own, recorded under `name`.
  bool peek(bool matches, std::string_view name);

  Error error() const;

 private:
  const ParseStream* input_;
  std::vector<std::string> names_;
};

// The word for a token in messages: "`,`", "`struct`".
std::string quoted(std::string_view token);

// ---- grammar at the stream --------------------------------------------------------------

ParseResult<std::vector<Attribute>> parse_outer_attributes(ParseStream& input);
ParseResult<std::vector<Attribute>> parse_inner_attributes(ParseStream& input);
// The meta of an attribute, from the content of its brackets (the whole content).
ParseResult<Meta> parse_meta(ParseStream& input);
// The path that names an attribute or a meta item: identifier segments, reserved words
// included (`#[unsafe(no_mangle)]`, a key `type = 1`), an optional leading `::`, no generic
// arguments.
ParseResult<Path> parse_meta_path(ParseStream& input);
ParseResult<Visibility> parse_visibility(ParseStream& input);

enum class PathStyle : std::uint8_t {
  Type,  // `Vec<T>`, `Fn(A) -> B`, `Iterator<Item = u8>`
  Expr,  // generic arguments only after `::` (`Vec::<T>::new`)
  Mod,   // identifier segments only (`pub(in a::b)`, a path read from text)
};
// A path; reserved words do not start one except `self`, `super`, `crate` and `Self` (so
// `true` and `false` never do).
ParseResult<Path> parse_path(ParseStream& input, PathStyle style);
// The next tokens could start a path (of any style).
bool peek_path_start(const ParseStream& input);
ParseResult<AngleBracketedGenericArguments> parse_angle_bracketed_args(ParseStream& input,
                                                                       bool turbofish);
ParseResult<GenericArgument> parse_generic_argument(ParseStream& input);

// A type, `+` bounds allowed (`dyn A + B` as a field type).
ParseResult<Type> parse_type(ParseStream& input);
// A type where a `+` would belong to an enclosing bound list (`&dyn A`, `-> T`).
ParseResult<Type> parse_type_no_plus(ParseStream& input);
ParseResult<ReturnType> parse_return_type(ParseStream& input);

ParseResult<TypeParamBound> parse_type_param_bound(ParseStream& input);
// Zero or more bounds separated by `+`, a trailing `+` allowed; stops at anything that does
// not start a bound.
ParseResult<Bounds> parse_bounds(ParseStream& input);
ParseResult<BoundLifetimes> parse_bound_lifetimes(ParseStream& input);

// `<...>` when present (nothing otherwise); the where clause is parsed separately.
ParseResult<Generics> parse_generics(ParseStream& input);
ParseResult<GenericParam> parse_generic_param(ParseStream& input);
// `where` and its predicates, when the next token is `where`.
ParseResult<std::optional<WhereClause>> parse_where_clause(ParseStream& input);
ParseResult<WherePredicate> parse_where_predicate(ParseStream& input);

ParseResult<Field> parse_named_field(ParseStream& input);
ParseResult<Field> parse_unnamed_field(ParseStream& input);
ParseResult<FieldsNamed> parse_fields_named(ParseStream& input);
ParseResult<FieldsUnnamed> parse_fields_unnamed(ParseStream& input);
ParseResult<Variant> parse_variant(ParseStream& input);

// A struct, enum or union with its outer attributes; reads one item and stops after it.
ParseResult<DeriveInput> parse_derive_input(ParseStream& input);
// An impl item with its outer attributes; reads one item and stops after it.
ParseResult<ItemImpl> parse_item_impl(ParseStream& input);

// ---- entry points: a whole token stream ------------------------------------------------
// Each parses all of `tokens` and fails with "unexpected token" at anything left over.

// In `edition` (see `ParseStream`): a derive reads the host's item in `Edition::Rust2015`.
ParseResult<DeriveInput> parse_derive_input(const TokenStream& tokens, Edition edition = kEdition);
ParseResult<ItemImpl> parse_item_impl(const TokenStream& tokens);
ParseResult<Type> parse_type(const TokenStream& tokens);
ParseResult<Path> parse_path(const TokenStream& tokens, PathStyle style = PathStyle::Type);
ParseResult<Generics> parse_generics(const TokenStream& tokens);  // `<...>` then a where clause
ParseResult<std::vector<Attribute>> parse_outer_attributes(const TokenStream& tokens);
// Where-clause predicates separated by `,`: zero or more, a trailing `,` allowed.
ParseResult<Punctuated<WherePredicate>> parse_where_predicates(const TokenStream& tokens);

// Runs `f` over all of `tokens`; leftover tokens are "unexpected token".
template <class F>
auto parse_all(const TokenStream& tokens, F&& f) -> decltype(f(std::declval<ParseStream&>())) {
  TokenBuffer buffer(tokens);
  ParseStream input(buffer);
  auto result = f(input);
  if (!result) return result;
  auto end = input.expect_end();
  if (!end) return unexpected(std::move(end).error());
  return result;
}

// A short name such as "meta" or "a::b" read as a path: lexed, then parsed (all of it, as a
// `PathStyle::Mod` path). The two failures are told apart: the lexer's error or the syntax
// error, each with its message.
struct PathStrError {
  enum class Kind : std::uint8_t { Lex, Syntax };
  Kind kind;
  std::string message;
};
Expected<Path, PathStrError> parse_path_str(std::string_view text);

}  // namespace morvane::syntax
