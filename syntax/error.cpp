/*
 * Stores error messages with their spans, writes each one as a `compile_error!` invocation, and
 * reads such invocations back into messages. The constructors here start an error with one
 * message, which `span()` and `message()` rely on when they read the front of the list. Writer and
 * reader agree on the spans: the first path token carries the start, the string literal the end.
 */
#include "syntax/error.hpp"

#include "syntax/literal.hpp"

namespace morvane::syntax {

Error::Error(Span span, std::string text) { messages_.push_back({span, span, std::move(text)}); }

Error::Error(Span start, Span end, std::string text) {
  messages_.push_back({start, end, std::move(text)});
}

void Error::combine(Error other) {
  // `other` is a by-value parameter, so its texts can be moved out, and the inserted range never
  // points into `messages_` itself.
  messages_.insert(messages_.end(), std::make_move_iterator(other.messages_.begin()),
                   std::make_move_iterator(other.messages_.end()));
}

std::vector<Error> Error::messages() const {
  std::vector<Error> out;
  out.reserve(messages_.size());
  for (const Message& m : messages_) out.emplace_back(m.start, m.end, m.text);
  return out;
}

void append_compile_error(TokenStream& out, Span start, Span end, std::string_view text) {
  // Joint spacing ties this `:` to the next one; `take_path_sep` refuses a pair whose first `:` is
  // not joint.
  out.push_back(Punct(':', Spacing::Joint, start));
  out.push_back(Punct(':', Spacing::Alone, start));
  out.push_back(Ident("core", start));
  out.push_back(Punct(':', Spacing::Joint, start));
  out.push_back(Punct(':', Spacing::Alone, start));
  out.push_back(Ident("compile_error", start));
  out.push_back(Punct('!', Spacing::Alone, start));
  out.push_back(Group(Delimiter::Brace, TokenStream{Literal::string(text, end)}, end));
}

TokenStream Error::to_compile_error() const {
  TokenStream out;
  for (const Message& m : messages_) append_compile_error(out, m.start, m.end, m.text);
  return out;
}

namespace {

// Whether `tokens[at..]` starts with `::` (a joint `:` and a `:`); steps past it if so.
bool take_path_sep(const TokenStream& tokens, std::size_t& at) {
  if (at + 1 >= tokens.size() || !tokens[at].is_punct(':') || !tokens[at].punct()->is_joint() ||
      !tokens[at + 1].is_punct(':'))
    return false;
  at += 2;
  return true;
}

}  // namespace

std::optional<Error::Message> read_compile_error(const TokenStream& tokens, std::size_t& at) {
  // Works on a copy of the index, so every early return leaves `at` unchanged.
  std::size_t i = at;
  if (i >= tokens.size()) return std::nullopt;
  const Span start = tokens[i].span();
  bool rooted = take_path_sep(tokens, i);
  if (i < tokens.size() && (tokens[i].is_ident("core") || tokens[i].is_ident("std"))) {
    ++i;
    if (!take_path_sep(tokens, i)) return std::nullopt;
  } else if (rooted) {
    return std::nullopt;
  }
  // One bound covers three reads: name, `!` and group. For `::core::compile_error!{"x"}`, 8 trees
  // from index 0, `i` is 5 here and 8 after the step below.
  if (i + 2 >= tokens.size() || !tokens[i].is_ident("compile_error") ||
      !tokens[i + 1].is_punct('!'))
    return std::nullopt;
  const Group* group = tokens[i + 2].group();
  if (!group || group->delimiter() == Delimiter::None || group->stream().size() != 1)
    return std::nullopt;
  const Literal* literal = group->stream()[0].literal();
  if (!literal) return std::nullopt;
  std::optional<std::string> text = string_literal_value(literal->text());
  if (!text) return std::nullopt;
  i += 3;
  if (i < tokens.size() && tokens[i].is_punct(';')) ++i;
  at = i;
  return Error::Message{start, literal->span(), std::move(*text)};
}

std::optional<Error> read_compile_errors(const TokenStream& tokens) {
  if (tokens.size() == 1 && tokens[0].is_group() &&
      tokens[0].group()->delimiter() == Delimiter::Brace)
    return read_compile_errors(tokens[0].group()->stream());
  std::optional<Error> errors;
  std::size_t at = 0;
  // Each success advances `at` by at least three trees, so the loop ends. A single unreadable
  // position discards the messages already gathered.
  while (at < tokens.size()) {
    std::optional<Error::Message> m = read_compile_error(tokens, at);
    if (!m) return std::nullopt;
    Error error(m->start, m->end, std::move(m->text));
    if (errors)
      errors->combine(std::move(error));
    else
      errors = std::move(error);
  }
  return errors;
}

}  // namespace morvane::syntax
