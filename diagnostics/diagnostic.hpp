// Diagnostics: every failure reported to the user of a derive, as a value.
//
// A `Diagnostic` is a level, a message, the spans it points at and its children (notes, help,
// further errors). It owns its whole tree and is moved, never shared: the builders are
// rvalue-qualified and return the diagnostic, so a chain reads
//   Diagnostic d = error(span, "bad field").span_note(Span::call_site(), "while deriving");
// and a named diagnostic is passed on with `std::move(d).span_note(...)`. `Result<T>` is a
// value or a `Diagnostic`; a failure is passed up with `MORVANE_TRY`.
//
// At the end of a derive call the diagnostic that reached the top becomes compile-error
// invocations (`emit_as_item_tokens`), by way of the syntax error: each message with a span
// opens an invocation of its own, and each child without a span is folded into the text of
// the invocation opened last as a painted line (diagnostics/line.hpp). A syntax error converts
// back into a diagnostic by reading those lines (`Diagnostic(syntax::Error)`).
//
// The Debug form of the record (Rust's `{:?}`), which only the tests print, is in
// tools/readable/diagnostic_debug.hpp.
#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/expected.hpp"
#include "syntax/error.hpp"
#include "syntax/span.hpp"
#include "syntax/token.hpp"

namespace morvane::diagnostics {

using syntax::Span;
using syntax::TokenStream;

class Level {
 public:
  enum Value : std::uint8_t { Error, Warning, Note, Help };

  constexpr Level(Value value) : value_(value) {}
  constexpr Value value() const { return value_; }

  // "error", "warning", "note", "help".
  std::string_view as_str() const;

  // The first of "error", "warning", "note", "help" (in that order) that `text` contains,
  // anywhere and case-sensitively; none when it contains no level word. Containment is what
  // lets a level word wrapped in escape sequences be read back.
  static std::optional<Level> from_str(std::string_view text);

  friend constexpr bool operator==(Level, Level) = default;
  // The word as ordinary text: the stream's width and alignment apply.
  friend std::ostream& operator<<(std::ostream& os, Level level);

 private:
  Value value_;
};

static_assert(sizeof(Level) == 1);

// Anything that yields spans: a `MultiSpan<T>` with a static `into_spans(T)`. The
// engine has one, for a single span.
template <class T>
struct MultiSpan;

template <>
struct MultiSpan<Span> {
  static std::vector<Span> into_spans(Span span) { return {span}; }
};

template <class T>
concept SpanSource = requires(T spans) {
  { MultiSpan<T>::into_spans(std::move(spans)) } -> std::same_as<std::vector<Span>>;
};

class Diagnostic {
 public:
  // The message is owned: borrowed text is copied in, an owned string moved in.
  Diagnostic(Level level, std::string message);
  // Out of line: a diagnostic is a tree of them, and it is moved only on the way to failing.
  Diagnostic(const Diagnostic& other);
  Diagnostic(Diagnostic&& other) noexcept;
  Diagnostic& operator=(const Diagnostic& other) = delete;
  Diagnostic& operator=(Diagnostic&& other) noexcept;
  ~Diagnostic();

  template <SpanSource S>
  static Diagnostic spanned(S spans, Level level, std::string message) {
    return Diagnostic(MultiSpan<S>::into_spans(std::move(spans)), level, std::move(message));
  }

  // Conversion from a syntax error: each line of each message is read back as a line of the
  // message format, or else taken as an error at the message's span.
  explicit Diagnostic(syntax::Error error);

  // Children are appended at the end; the diagnostic's own level, message and spans stay.
  Diagnostic child(Level level, std::string message) &&;
  template <SpanSource S>
  Diagnostic spanned_child(S spans, Level level, std::string message) && {
    return std::move(*this).with_child(spanned(std::move(spans), level, std::move(message)));
  }
  template <SpanSource S>
  Diagnostic span_note(S spans, std::string message) && {
    return std::move(*this).spanned_child(std::move(spans), Level::Note, std::move(message));
  }
  template <SpanSource S>
  Diagnostic span_error(S spans, std::string message) && {
    return std::move(*this).spanned_child(std::move(spans), Level::Error, std::move(message));
  }

  Level level() const { return level_; }
  const std::string& message() const { return message_; }
  const std::vector<Span>& spans() const { return spans_; }
  const std::vector<Diagnostic>& children() const { return children_; }
  // For trees assembled by hand; the builders above are the usual way.
  std::vector<Diagnostic>& children_mut() { return children_; }

  // The compile-error invocations in item position: `::core::compile_error!{"..."}` per
  // message, one after the other.
  TokenStream emit_as_item_tokens() &&;
  // In item position as above; in expression position one brace group at the call site with
  // each invocation followed by `;`. `default_tokens` is never used: every level is emitted
  // as an error, so there is no case that falls back to it.
  TokenStream emit_as_tokens(bool item, TokenStream default_tokens) &&;
  TokenStream stable_emit_as_tokens(bool item) &&;

  // One syntax error message per diagnostic or child with a span, in order; children without
  // a span become lines of the message opened last. Grandchildren are dropped.
  syntax::Error into_syntax_error() &&;

 private:
  Diagnostic(std::vector<Span> spans, Level level, std::string message);
  Diagnostic with_child(Diagnostic child) &&;

  Level level_;
  std::string message_;
  std::vector<Span> spans_;
  std::vector<Diagnostic> children_;
};

// `SpanDiagnosticExt::error`: an error diagnostic at `span`. Every error at a source position
// starts here.
Diagnostic error(Span span, std::string message);

template <class T>
using Result = Expected<T, Diagnostic>;

}  // namespace morvane::diagnostics
