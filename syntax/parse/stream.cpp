// The parser state: token tests, token steps, the lookahead and error wording, nesting.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "syntax/parse.hpp"

#if defined(__linux__) && defined(__GLIBC__)
#include <pthread.h>
#endif

namespace morvane::syntax {

namespace {

// The wording goes into "expected ..." messages, from both parse_group and Lookahead::group, so a
// delimiter is named alike in both. The last return serves a value outside the four enumerators.
std::string describe_group(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return "parentheses";
    case Delimiter::Brace:
      return "curly braces";
    case Delimiter::Bracket:
      return "square brackets";
    case Delimiter::None:
      return "invisible group";
  }
  return "group";
}

// The message for "expected WHAT" at `input`'s position.
std::string expected_message(const ParseStream& input, std::string_view what) {
  // Emptiness is that of this stream alone: a group's contents are read through a stream of their
  // own, so running out before the closing delimiter also reads as the end of input.
  std::string msg = input.is_empty() ? "unexpected end of input, expected " : "expected ";
  msg += what;
  return msg;
}

}  // namespace

std::string quoted(std::string_view token) {
  std::string s = "`";
  s += token;
  s += '`';
  return s;
}

namespace {

// The lowest address of the calling thread's stack, asked of the platform once per thread; 0
// where it does not tell.
std::uintptr_t thread_stack_end() {
#if defined(__linux__) && defined(__GLIBC__)
  thread_local const std::uintptr_t end = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return std::uintptr_t{0};
    void* low = nullptr;
    std::size_t size = 0;
    const int status = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    return status == 0 ? reinterpret_cast<std::uintptr_t>(low) : std::uintptr_t{0};
  }();
  return end;
#else
  return 0;
#endif
}

// The lowest address a parse that begins at `here` may reach (see the file comment of
// parse.hpp).
std::uintptr_t stack_limit_below(std::uintptr_t here) {
  const std::uintptr_t end = thread_stack_end();
  const std::uintptr_t budget =
      end != 0 ? ParseStream::kStackBudget
               : std::min(ParseStream::kStackBudget, ParseStream::kUnknownStackBudget);
  std::uintptr_t limit = here > budget ? here - budget : 0;
  if (end != 0) limit = std::max(limit, end + ParseStream::kStackReserve);
  return limit;
}

}  // namespace

ParseStream::ParseStream(const TokenBuffer& buffer, Edition edition)
    : cursor_(buffer.begin()), nesting_(buffer.nesting()), edition_(edition) {
  if (nesting_->depth == 0) {
    const char here = 0;
    nesting_->stack_limit = stack_limit_below(reinterpret_cast<std::uintptr_t>(&here));
  }
}

// ---- peeking ----

namespace {

// The cursor after `op` when the next tokens spell it, joint up to the last.
std::optional<Cursor> match_op(Cursor c, std::string_view op) {
  for (std::size_t i = 0; i < op.size(); ++i) {
    const Punct* p = c.peek_punct();
    if (!p || p->as_char() != op[i]) return std::nullopt;
    // The last character may itself be joint, so `..` also matches at the start of `...`; a caller
    // that tells them apart has to test the longer operator first.
    if (i + 1 < op.size() && !p->is_joint()) return std::nullopt;
    c = c.after_token();
  }
  return c;
}

}  // namespace

bool ParseStream::peek_punct(std::string_view op) const {
  return match_op(cursor_, op).has_value();
}

bool ParseStream::peek_keyword(std::string_view kw) const {
  const Ident* i = cursor_.peek_ident();
  // A raw identifier such as `r#for` never counts as the keyword `for`.
  return i && !i->is_raw() && i->text() == kw;
}

bool ParseStream::peek_lifetime() const {
  const Punct* p = cursor_.peek_punct();
  // A lifetime is two tokens, an apostrophe joint to the identifier after it.
  if (!p || p->as_char() != '\'' || !p->is_joint()) return false;
  return cursor_.after_token().peek_ident() != nullptr;
}

Cursor ParseStream::peek_cursor(std::size_t n) const {
  Cursor c = cursor_;
  for (std::size_t i = 0; i < n; ++i) c = c.skip();
  return c;
}

// ---- consuming ----

Error ParseStream::punct_error(char ch) const { return expected(quoted(std::string(1, ch))); }

// `op` must have two characters, as both are indexed unchecked. The cursor moves only once both
// have matched, so a failure leaves the position as it was.
ParseResult<Punct2> ParseStream::parse_punct2(std::string_view op) {
  const Punct* a = cursor_.peek_punct();
  if (!a || a->as_char() != op[0] || !a->is_joint()) return unexpected(expected(quoted(op)));
  Cursor second = cursor_.after_token();
  const Punct* b = second.peek_punct();
  if (!b || b->as_char() != op[1]) return unexpected(expected(quoted(op)));
  cursor_ = second.after_token();
  return Punct2{*a, *b};
}

std::optional<Punct2> ParseStream::try_punct2(std::string_view op) {
  if (!peek_punct(op)) return std::nullopt;
  // The peek has already made the same tests, so the result is dereferenced without a check.
  return *parse_punct2(op);
}

// Meant for an identifier the caller has refused: whatever stands here, other than `_`, is
// reported as a keyword. At `fn` it says "expected identifier, found keyword `fn`".
Error ParseStream::ident_error() const {
  const Ident* i = cursor_.peek_ident();
  if (!i) return expected("identifier");
  std::string found = i->text() == "_" ? "`_`" : "keyword " + quoted(i->text());
  return Error(i->span(), "expected identifier, found " + found);
}

// Keywords and `_` are accepted too; a caller that wants neither has to test first.
ParseResult<Ident> ParseStream::parse_any_ident() {
  const Ident* i = cursor_.peek_ident();
  if (!i) return unexpected(expected("identifier"));
  cursor_ = cursor_.after_token();
  return *i;
}

ParseResult<Ident> ParseStream::parse_keyword(std::string_view kw) {
  if (!peek_keyword(kw)) return unexpected(expected(quoted(kw)));
  const Ident* i = cursor_.peek_ident();
  cursor_ = cursor_.after_token();
  return *i;
}

std::optional<Ident> ParseStream::try_keyword(std::string_view kw) {
  if (!peek_keyword(kw)) return std::nullopt;
  const Ident* i = cursor_.peek_ident();
  cursor_ = cursor_.after_token();
  return *i;
}

ParseResult<Lifetime> ParseStream::parse_lifetime() {
  if (!peek_lifetime()) return unexpected(expected("lifetime"));
  // peek_lifetime has established both tokens, so neither optional is checked.
  auto p = cursor_.punct();
  auto i = p->second.ident();
  cursor_ = i->second;
  return Lifetime{p->first, i->first};
}

ParseResult<Literal> ParseStream::parse_literal() {
  auto l = cursor_.literal();
  if (!l) return unexpected(expected("literal"));
  cursor_ = l->second;
  return l->first;
}

ParseResult<TokenTree> ParseStream::parse_token_tree() {
  auto t = cursor_.token_tree();
  if (!t) return unexpected(error("unexpected end of input"));
  cursor_ = t->second;
  return *t->first;
}

ParseResult<ParsedGroup> ParseStream::parse_group(Delimiter delimiter) {
  auto g = cursor_.group(delimiter);
  if (!g) return unexpected(expected(describe_group(delimiter)));
  cursor_ = g->next;
  return ParsedGroup{DelimSpan::of(*g->group), delimiter, g->group,
                     ParseStream(g->inside, nesting_, edition_)};
}

// `stop` is asked before each token tree and the tree it stops at is left unread. A group is taken
// whole, so a stopping token inside one has no effect.
TokenStream ParseStream::take_until(bool (*stop)(const ParseStream&)) {
  std::vector<TokenTree> trees;
  while (!is_empty() && !stop(*this)) {
    auto t = cursor_.token_tree();
    if (!t) break;
    trees.push_back(*t->first);
    cursor_ = t->second;
  }
  return TokenStream(std::move(trees));
}

Error ParseStream::end_error() const { return error("unexpected token"); }

// ---- errors ----

Error ParseStream::error(std::string message) const { return Error(span(), std::move(message)); }

Error ParseStream::expected(std::string_view what) const {
  return Error(span(), expected_message(*this, what));
}

Lookahead ParseStream::lookahead() const { return Lookahead(*this); }

Error ParseStream::nesting_error() const { return error(std::string(kTooDeepMessage)); }

// The error is recognized by its exact text, so nesting_error must keep using the same constant
// with nothing added.
bool is_too_deep(const Error& error) { return error.message() == kTooDeepMessage; }

// ---- lookahead ----

bool Lookahead::peek(bool matches, std::string_view name) {
  if (matches) return true;
  std::string n(name);
  // A name tried twice is listed once, and the names keep the order in which they were first
  // tried.
  if (std::find(names_.begin(), names_.end(), n) == names_.end()) names_.push_back(std::move(n));
  return false;
}

// The name of what was peeked at is only made when it did not match: a lookahead that
// matches (the common case) builds no string.
bool Lookahead::punct(char ch) {
  return input_->peek_punct(ch) || peek(false, quoted(std::string(1, ch)));
}
bool Lookahead::punct(std::string_view op) {
  return input_->peek_punct(op) || peek(false, quoted(op));
}
bool Lookahead::keyword(std::string_view kw) {
  return input_->peek_keyword(kw) || peek(false, quoted(kw));
}
// Fixed names need no quoting, so these go straight to peek, which copies the name only on a miss.
bool Lookahead::ident() { return peek(input_->peek_ident(), "identifier"); }
bool Lookahead::lifetime() { return peek(input_->peek_lifetime(), "lifetime"); }
bool Lookahead::literal() { return peek(input_->peek_literal(), "literal"); }
bool Lookahead::group(Delimiter delimiter) {
  return input_->peek_group(delimiter) || peek(false, describe_group(delimiter));
}

// After `const` and `mut` have both missed at the end of input, the message is "unexpected end of
// input, expected `const` or `mut`"; three or more names become "one of: a, b, c". With no misses
// recorded there is nothing to list, and only the unexpected token or end is reported.
Error Lookahead::error() const {
  if (names_.empty())
    return input_->error(input_->is_empty() ? "unexpected end of input" : "unexpected token");
  std::string what;
  if (names_.size() == 1) {
    what = names_[0];
  } else if (names_.size() == 2) {
    what = names_[0] + " or " + names_[1];
  } else {
    what = "one of: ";
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (i) what += ", ";
      what += names_[i];
    }
  }
  return input_->expected(what);
}

}  // namespace morvane::syntax
