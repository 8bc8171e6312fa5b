// Painted values: any displayable value with a `Style`, shown with or without its escapes.
//
// A `Painted<T>` borrows its value (like a string_view, it must not outlive it) and is copied
// freely. "Display" is writing to an `std::ostream` (`operator<<`, where the stream's width and
// alignment apply to the value's own text) or appending to a string (`append_to`,
// `to_string`). Every display decides afresh whether painting is on: one acquire load of the
// global switch and one call, plus the style's own condition if it has one.
//
// The value's text is needed as a whole only by the `Reapply` paths, which look for escape
// sequences inside it. A value that already is text (anything convertible to
// `std::string_view`) is examined in place; any other value is rendered into a new string
// first. The plain path (`color_fmt_value`) never renders: prefix, the value's own display,
// suffix.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "paint/global.hpp"
#include "paint/style.hpp"
#include "paint/writer.hpp"

namespace morvane::paint {

template <class T>
concept Displayable = requires(std::ostream& os, const T& value) {
  os << value;
};

namespace detail {

template <class T>
constexpr bool is_text = std::is_convertible_v<const T&, std::string_view>;

// A value of any displayable type, rendered to a string by its own display: the string stream
// is in paint.cpp, so that this header goes without <sstream>.
using ShowFn = void (*)(std::ostream&, const void*);
std::string render(ShowFn show, const void* value);
template <class T>
void show_erased(std::ostream& os, const void* value) {
  os << *static_cast<const T*>(value);
}

// The value's own display operation.
template <class T>
bool show(Writer& sink, const T& value) {
  if (std::ostream* os = sink.stream()) {
    *os << value;
    return !os->fail();
  }
  if constexpr (is_text<T>) {
    return sink.write_str(std::string_view(value));
  } else {
    return sink.write_str(render(&show_erased<T>, &value));
  }
}

// The value as one text: borrowed when the value is text, rendered otherwise.
class Text {
 public:
  template <class T>
  explicit Text(const T& value) {
    if constexpr (is_text<T>) {
      view_ = std::string_view(value);
    } else {
      owned_ = render(&show_erased<T>, &value);
      view_ = owned_;
    }
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  std::string_view view() const { return view_; }

 private:
  std::string owned_;
  std::string_view view_;
};

// Text written whole rather than through the value's own display takes no width, as a
// formatter's `write_str` does; a width left on a stream would pad whatever is written next.
inline void drop_width(Writer& sink) {
  if (std::ostream* os = sink.stream()) os->width(0);
}

// Writes `text` with every ESC "[0m" replaced by `replacement`.
bool write_replacing_resets(Writer& sink, std::string_view text, std::string_view replacement);
// Writes `text` with every escape sequence (ESC up to and including the next "m") removed.
bool write_without_escapes(Writer& sink, std::string_view text);

}  // namespace detail

template <Displayable T>
class Painted {
 public:
  constexpr Painted(const T& value, Style style) : value_(&value), style_(style) {}

  const T& value() const { return *value_; }
  constexpr Style style() const { return style_; }

  constexpr Painted bold() const { return Painted(*value_, style_.bold()); }

  // Painting is on globally and, if the style has a condition, the condition says yes. The
  // style's condition is not asked when the global switch says no.
  bool enabled() const {
    if (!is_enabled()) return false;
    auto condition = style_.condition();
    return !condition || (*condition)();
  }

  // The decision made on every display.
  bool fmt_args(Writer& sink) const {
    if (enabled()) {
      return style_.quirks().contains(Quirk::Reapply) ? color_wrap_fmt_args(sink)
                                                      : color_fmt_value(sink);
    }
    if (style_.quirks().contains(Quirk::HideWhenDisabled)) {
      detail::drop_width(sink);
      return true;
    }
    if (style_.quirks().contains(Quirk::Reapply)) return reset_fmt_args(sink);
    return detail::show(sink, *value_);
  }

  bool color_fmt_value(Writer& sink) const {
    return style_.fmt_prefix(sink) && detail::show(sink, *value_) && style_.fmt_suffix(sink);
  }

  // Re-opens the style after every reset inside the value's text, so that painted pieces
  // inside the value do not end its paint.
  bool color_wrap_fmt_args(Writer& sink) const {
    detail::Text text(*value_);
    if (text.view().find('\x1b') == std::string_view::npos) return color_fmt_value(sink);
    detail::drop_width(sink);
    std::string reopen = "\x1b[0m";
    Writer reopen_writer(reopen);
    style_.fmt_prefix(reopen_writer);
    return style_.fmt_prefix(sink) && detail::write_replacing_resets(sink, text.view(), reopen) &&
           style_.fmt_suffix(sink);
  }

  bool reset_fmt_args(Writer& sink) const {
    detail::Text text(*value_);
    if (text.view().find('\x1b') == std::string_view::npos) return detail::show(sink, *value_);
    detail::drop_width(sink);
    return detail::write_without_escapes(sink, text.view());
  }

  friend std::ostream& operator<<(std::ostream& os, const Painted& painted) {
    Writer sink(os);
    painted.fmt_args(sink);
    return os;
  }
  friend void append_to(std::string& out, const Painted& painted) {
    Writer sink(out);
    painted.fmt_args(sink);
  }
  std::string to_string() const {
    std::string out;
    append_to(out, *this);
    return out;
  }

 private:
  const T* value_;
  Style style_;
};

// The `Paint` extension: a borrowed value with `DEFAULT` and one foreground.
template <Displayable T>
constexpr Painted<T> primary(const T& value) {
  return Painted<T>(value, DEFAULT.fg(Color::Primary));
}
template <Displayable T>
constexpr Painted<T> blue(const T& value) {
  return Painted<T>(value, DEFAULT.fg(Color::Blue));
}
// Any style.
template <Displayable T>
constexpr Painted<T> paint(const T& value, Style style) {
  return Painted<T>(value, style);
}

}  // namespace morvane::paint
