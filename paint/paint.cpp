#include "paint/paint.hpp"

#include <sstream>

namespace morvane::paint::detail {

std::string render(ShowFn show, const void* value) {
  std::ostringstream rendered;
  show(rendered, value);
  // str(), not view(): some standard libraries (libc++ 14) lack the latter.
  return std::move(rendered).str();
}

bool write_replacing_resets(Writer& sink, std::string_view text, std::string_view replacement) {
  constexpr std::string_view RESET = "\x1b[0m";
  for (;;) {
    std::size_t at = text.find(RESET);
    if (at == std::string_view::npos) return sink.write_str(text);
    if (!sink.write_str(text.substr(0, at)) || !sink.write_str(replacement)) return false;
    text.remove_prefix(at + RESET.size());
  }
}

bool write_without_escapes(Writer& sink, std::string_view text) {
  // Runs of kept characters are written whole, not byte by byte. ESC and "m" are ASCII, so
  // the pass over bytes never splits a UTF-8 character that it keeps.
  bool in_escape = false;
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (!in_escape) {
      if (ch != '\x1b') continue;
      if (!sink.write_str(text.substr(run, i - run))) return false;
      in_escape = true;
    } else if (ch == 'm') {
      in_escape = false;
      run = i + 1;
    }
  }
  return in_escape || sink.write_str(text.substr(run));
}

}  // namespace morvane::paint::detail
