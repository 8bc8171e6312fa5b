#include "diagnostics/line.hpp"

#include <ostream>

#include "paint/paint.hpp"

namespace morvane::diagnostics {

namespace {

using paint::Color;
using paint::DEFAULT;
using paint::Painted;
using paint::Style;
using paint::Writer;

Color level_color(Level level) {
  switch (level.value()) {
    case Level::Error:
      return Color::Red;
    case Level::Warning:
      return Color::Yellow;
    case Level::Note:
      return Color::Green;
    case Level::Help:
      return Color::Cyan;
  }
  return Color::Red;
}

constexpr Style PREFIX = DEFAULT.fg(Color::Blue).bold();
constexpr Style MESSAGE = DEFAULT.fg(Color::Primary).bold();
Style suffix_style(Kind kind) {
  return kind == Kind::New ? DEFAULT.fg(Color::Blue).bold() : DEFAULT.fg(Color::Primary);
}

bool write_line(Writer& out, const Line& line) {
  auto [prefix, suffix] = line.kind.raw_split();
  std::string_view word = line.level.as_str();
  return Painted(prefix, PREFIX).fmt_args(out) &&
         Painted(word, DEFAULT.fg(level_color(line.level)).bold()).fmt_args(out) &&
         Painted(suffix, suffix_style(line.kind)).fmt_args(out) &&
         Painted(line.message, MESSAGE).fmt_args(out);
}

// The length of the Unicode white space character at the start of `text`, or 0.
std::size_t white_space_at(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return 0;
  unsigned char c = byte(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  if (c == 0xc2 && text.size() >= 2 && (byte(1) == 0x85 || byte(1) == 0xa0)) return 2;
  if (text.size() < 3) return 0;
  unsigned char c1 = byte(1), c2 = byte(2);
  if (c == 0xe1 && c1 == 0x9a && c2 == 0x80) return 3;  // U+1680
  if (c == 0xe2 && c1 == 0x80 && (c2 <= 0x8a || c2 == 0xa8 || c2 == 0xa9 || c2 == 0xaf))
    return 3;                                           // U+2000-200A, U+2028, U+2029, U+202F
  if (c == 0xe2 && c1 == 0x81 && c2 == 0x9f) return 3;  // U+205F
  if (c == 0xe3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

std::string_view trim_start(std::string_view text) {
  while (std::size_t n = white_space_at(text)) text.remove_prefix(n);
  return text;
}

}  // namespace

std::pair<std::string_view, std::string_view> Kind::raw_split() const {
  if (value_ == New) return {"[", "] "};
  return {"= ", ": "};
}

std::pair<std::string, std::string> Kind::split() const {
  auto [prefix, suffix] = raw_split();
  return {Painted(prefix, PREFIX).to_string(), Painted(suffix, suffix_style(*this)).to_string()};
}

std::optional<Line> Line::parse_kind(Kind kind, std::string_view text) {
  std::string_view t = trim_start(text);
  auto [prefix, suffix] = kind.split();
  if (!t.starts_with(prefix)) return std::nullopt;
  // The suffix is looked for after the prefix. With the pieces as they are painted, and as
  // they are plain, no suffix can start inside its prefix, so this is the first occurrence in
  // the whole line.
  std::size_t at = t.find(suffix, prefix.size());
  if (at == std::string_view::npos) return std::nullopt;
  std::optional<Level> level = Level::from_str(t.substr(prefix.size(), at - prefix.size()));
  if (!level) return std::nullopt;
  return Line(*level, t.substr(at + suffix.size()), kind);
}

std::optional<Line> Line::parse(std::string_view text) {
  if (auto line = parse_kind(Kind::Joined, text)) return line;
  return parse_kind(Kind::New, text);
}

void Line::append_to(std::string& out) const {
  Writer writer(out);
  write_line(writer, *this);
}

std::string Line::to_string() const {
  std::string out;
  append_to(out);
  return out;
}

std::ostream& operator<<(std::ostream& os, const Line& line) {
  // The line is four pieces; a width given for it must not pad the first of them alone.
  os.width(0);
  Writer writer(os);
  write_line(writer, line);
  return os;
}

}  // namespace morvane::diagnostics
