// The line format that carries a level inside a compile-error message.
//
// A compile error has only a span and a text, so the level of a message that is not a plain
// spanned error, and every child without a span, is written into the text as a line:
//   New:    "[" level "] " message     (a message of its own)
//   Joined: "= " level ": " message    (folded into the message before it)
// each of the four pieces painted. Painting is off in the engine (the compiler shows escape
// sequences as garbage), so a compile error carries the plain form, `[note] text`; with
// painting on the pieces are coloured as in the compiler's own output.
// Reading a message back parses each line with the prefix and suffix painted in the painting
// state of the moment, the same state in which they are written; a line that does not have
// that form is no line. The level is found by containment in the text between prefix and
// suffix, so its own paint does not disturb it.
//
// A `Line` borrows its message: it lives no longer than the text it was made or parsed from.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "diagnostics/diagnostic.hpp"

namespace morvane::diagnostics {

class Kind {
 public:
  enum Value : std::uint8_t { New, Joined };

  constexpr Kind(Value value) : value_(value) {}
  constexpr Value value() const { return value_; }

  // ("[", "] ") or ("= ", ": ").
  std::pair<std::string_view, std::string_view> raw_split() const;
  // The same pieces painted, rendered now (the painting switch is read on every call).
  std::pair<std::string, std::string> split() const;

  friend constexpr bool operator==(Kind, Kind) = default;

 private:
  Value value_;
};

struct Line {
  Level level;
  std::string_view message;
  Kind kind;

  // A `New` line.
  Line(Level level, std::string_view message, Kind kind = Kind::New)
      : level(level), message(message), kind(kind) {}
  static Line joined(Level level, std::string_view message) {
    return Line(level, message, Kind::Joined);
  }

  bool is_new() const { return kind == Kind::New; }

  // One line of text read as a line of `kind`; leading white space is skipped, trailing white
  // space belongs to the message.
  static std::optional<Line> parse_kind(Kind kind, std::string_view text);
  // `Joined` first, then `New`; their prefixes differ, so at most one matches.
  static std::optional<Line> parse(std::string_view text);

  // The written form: prefix, level word, suffix, message, each painted.
  void append_to(std::string& out) const;
  std::string to_string() const;
  friend std::ostream& operator<<(std::ostream& os, const Line& line);
};

}  // namespace morvane::diagnostics
