/*
 * Builds errors as lists of messages that can be merged, split up again, or turned into
 * `compile_error` tokens, one invocation per message in the order they were added.
 */
#include "syntax/error.hpp"

namespace morvane::syntax {

Error::Error(Span span, std::string text) { messages_.push_back({span, span, std::move(text)}); }

Error::Error(Span start, Span end, std::string text) {
  messages_.push_back({start, end, std::move(text)});
}

// `other` is a by-value copy, so its strings can be moved out and the insert never reads from the
// vector it is growing.
void Error::combine(Error other) {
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
  // Joint then alone makes the two colons read as one `::`.
  out.push_back(Punct(':', Spacing::Joint, start));
  out.push_back(Punct(':', Spacing::Alone, start));
  out.push_back(Ident("core", start));
  out.push_back(Punct(':', Spacing::Joint, start));
  out.push_back(Punct(':', Spacing::Alone, start));
  out.push_back(Ident("compile_error", start));
  out.push_back(Punct('!', Spacing::Alone, start));
  // Braces let the invocation stand as an item without a trailing semicolon, so several can follow
  // one another.
  out.push_back(Group(Delimiter::Brace, TokenStream{Literal::string(text, end)}, end));
}

TokenStream Error::to_compile_error() const {
  TokenStream out;
  for (const Message& m : messages_) append_compile_error(out, m.start, m.end, m.text);
  return out;
}

}  // namespace morvane::syntax
