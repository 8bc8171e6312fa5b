/*
 * Builds diagnostic trees and converts them to and from the compile-error form. On the way out,
 * the emit methods pass through `into_syntax_error`, which flattens the root and its direct
 * children into messages, and then turn those messages into tokens. On the way back, the
 * constructor from a syntax error reads each message line by line and rebuilds a root with a flat
 * list of children. Both directions depend on the text format of `Line`, so what `diag_to_msg`
 * writes and what that constructor recognises have to change together.
 */
#include "diagnostics/diagnostic.hpp"

#include <optional>
#include <ostream>

#include "diagnostics/line.hpp"

namespace morvane::diagnostics {

using syntax::Delimiter;
using syntax::Punct;
using syntax::Spacing;

// --- Level -----------------------------------------------------------------------------------

std::string_view Level::as_str() const {
  switch (value_) {
    case Error:
      return "error";
    case Warning:
      return "warning";
    case Note:
      return "note";
    case Help:
      return "help";
  }
  // Reached only if `value_` holds something other than the four enumerators, which the underlying
  // byte type permits.
  return "error";
}

std::ostream& operator<<(std::ostream& os, Level level) { return os << level.as_str(); }

std::optional<Level> Level::from_str(std::string_view text) {
  // The order decides when a text holds several level words: "note error" gives `Error`.
  for (Level level : {Level::Error, Level::Warning, Level::Note, Level::Help})
    if (text.find(level.as_str()) != std::string_view::npos) return level;
  return std::nullopt;
}

// --- Diagnostic ------------------------------------------------------------------------------

Diagnostic::Diagnostic(Level level, std::string message)
    : level_(level), message_(std::move(message)) {}

Diagnostic::Diagnostic(const Diagnostic& other) = default;
Diagnostic::Diagnostic(Diagnostic&& other) noexcept = default;
Diagnostic& Diagnostic::operator=(Diagnostic&& other) noexcept = default;
Diagnostic::~Diagnostic() = default;

Diagnostic::Diagnostic(std::vector<Span> spans, Level level, std::string message)
    : level_(level), message_(std::move(message)), spans_(std::move(spans)) {}

Diagnostic Diagnostic::child(Level level, std::string message) && {
  children_.emplace_back(level, std::move(message));
  return std::move(*this);
}

Diagnostic Diagnostic::with_child(Diagnostic child) && {
  children_.push_back(std::move(child));
  return std::move(*this);
}

Diagnostic error(Span span, std::string message) {
  return Diagnostic::spanned(span, Level::Error, std::move(message));
}

// --- Conversion into a syntax error ----------------------------------------------------------

namespace {

// The level is spelled out only where it would otherwise be lost. Without a span, a note "x"
// becomes `= note: x`; with a span it becomes `[note] x`; an error with a span stays plain `x`,
// which reads back as an error anyway.
std::string diag_to_msg(const Diagnostic& d) {
  if (d.spans().empty()) return Line::joined(d.level(), d.message()).to_string();
  if (d.level() == Level::Error) return d.message();
  return Line(d.level(), d.message()).to_string();
}

// Only the first span is used: the host cannot show one message at several places.
Span diag_to_span(const Diagnostic& d) {
  return d.spans().empty() ? Span::call_site() : d.spans().front();
}

}  // namespace

// `span` and `text` always describe the message still open. Take an error "bad" at A with a note
// "n" at B and then a spanless help "h": the note closes (A, "bad") and opens (B, "[note] n"), and
// the help extends that to "[note] n\n= help: h". The result has two messages.
syntax::Error Diagnostic::into_syntax_error() && {
  std::string text = diag_to_msg(*this);
  Span span = diag_to_span(*this);
  std::optional<syntax::Error> accumulated;
  for (const Diagnostic& c : children_) {
    if (c.spans().empty()) {
      text += '\n';
      text += diag_to_msg(c);
      continue;
    }
    syntax::Error opened(span, std::move(text));
    if (accumulated)
      accumulated->combine(std::move(opened));
    else
      accumulated.emplace(std::move(opened));
    span = diag_to_span(c);
    // `text` was moved from above, so it must be assigned anew before the next child appends to
    // it.
    text = diag_to_msg(c);
  }
  // The last message is still open when the loop ends; with no spanned children it is the only
  // one.
  syntax::Error last(span, std::move(text));
  if (!accumulated) return last;
  accumulated->combine(std::move(last));
  return std::move(*accumulated);
}

// --- Emission --------------------------------------------------------------------------------

TokenStream Diagnostic::emit_as_item_tokens() && {
  return std::move(*this).emit_as_tokens(true, TokenStream());
}

TokenStream Diagnostic::emit_as_tokens(bool item, TokenStream) && {
  return std::move(*this).stable_emit_as_tokens(item);
}

TokenStream Diagnostic::stable_emit_as_tokens(bool item) && {
  syntax::Error error = std::move(*this).into_syntax_error();
  if (item) return error.to_compile_error();
  // In expression position the invocations become the statements of one block.
  TokenStream block;
  // The messages are walked one by one because each invocation needs its own `;`, which takes the
  // span where its message starts.
  for (const syntax::Error::Message& m : error.raw_messages()) {
    syntax::append_compile_error(block, m.start, m.end, m.text);
    block.push_back(Punct(';', Spacing::Alone, m.start));
  }
  return TokenStream{syntax::Group(Delimiter::Brace, std::move(block), Span::call_site())};
}

// --- Conversion from a syntax error ----------------------------------------------------------

namespace {

// Lines as a compiler message has them: split at LF, a CR before the LF dropped, and no empty
// line after a final LF (an empty text has no lines).
template <class F>
void for_each_line(std::string_view text, F&& f) {
  // For example, "a\r\nb\n" yields "a" and "b", while a CR at the very end of the text with no LF
  // after it stays in its line.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    f(line);
    // Stopping here also keeps `end + 1` below from wrapping round to 0, which would repeat the
    // last line forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

// `level_` has no default, so it gets a value here that the final assignment replaces. The first
// line that can stand alone becomes the root, and later ones, even from other messages, become its
// children.
Diagnostic::Diagnostic(syntax::Error error) : level_(Level::Error) {
  std::optional<Diagnostic> result;
  for (const syntax::Error::Message& m : error.raw_messages()) {
    Span span = m.start;
    for_each_line(m.text, [&](std::string_view text) {
      std::optional<Line> line = Line::parse(text);
      if (line && line->is_new()) {
        if (!result)
          result = spanned(span, line->level, std::string(line->message));
        else
          result = std::move(*result).spanned_child(span, line->level, std::string(line->message));
      } else if (line) {
        // A joined line before any message of its own has nothing to join.
        if (result) result = std::move(*result).child(line->level, std::string(line->message));
      } else if (!result) {
        result = diagnostics::error(span, std::string(text));
      } else {
        // A plain line after the first is an error child of its own: the message "a\nb" gives the
        // error "a" with a child error "b" at the same span.
        result = std::move(*result).span_error(span, std::string(text));
      }
    });
  }
  // Still empty if there was no line at all or only joined ones; the error's whole text then
  // becomes the message.
  if (!result) result = diagnostics::error(error.span(), error.to_string());
  *this = std::move(*result);
}

}  // namespace morvane::diagnostics
