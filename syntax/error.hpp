// The syntax error: an ordered list of messages, each a text and a span.
//
// Parsers report the first thing they could not read; callers may combine several errors
// into one and print all of them as compile-error invocations. Each message keeps a start and
// an end span; the engine's spans are positions, so both are the same unless a message was
// made from two tokens.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "syntax/token.hpp"

namespace morvane::syntax {

class Error {
 public:
  struct Message {
    Span start;
    Span end;
    std::string text;
  };

  Error(Span span, std::string text);
  Error(Span start, Span end, std::string text);

  // Appends every message of `other` after this error's messages.
  void combine(Error other);

  // Each message as an error of its own, in order.
  std::vector<Error> messages() const;
  const std::vector<Message>& raw_messages() const { return messages_; }

  // The span of the first message.
  Span span() const { return messages_.front().start; }
  // The text of the first message.
  const std::string& message() const { return messages_.front().text; }
  std::string to_string() const { return messages_.front().text; }

  // One `::core::compile_error!{"..."}` per message, in order: the path, `!` at the start span,
  // the brace group and its string literal at the end span.
  TokenStream to_compile_error() const;

 private:
  Error() = default;
  std::vector<Message> messages_;
};

template <class T>
using ParseResult = Expected<T, Error>;

// Appends the compile-error invocation of one message to `out`.
void append_compile_error(TokenStream& out, Span start, Span end, std::string_view text);

// Compile-error invocations read back: those `append_compile_error` writes, and those other
// libraries write (a syntax tree crate's errors, a macro's own): the path `compile_error`,
// `core::compile_error` or `std::compile_error` (each with a leading `::` or without), `!`, and
// a group of any delimiter but none holding one string literal, then an optional `;`.
//
// The message of the invocation at `tokens[at]`, at the span of its first token (where the
// compiler shows it) to its literal's; `at` steps past it. None, and `at` unchanged, when the
// tokens there are no such invocation.
std::optional<Error::Message> read_compile_error(const TokenStream& tokens, std::size_t& at);
// The messages of a stream made only of invocations, in item position (one after the other)
// or in expression position (one brace block of them); none for anything else, an empty
// stream included.
std::optional<Error> read_compile_errors(const TokenStream& tokens);

}  // namespace morvane::syntax
