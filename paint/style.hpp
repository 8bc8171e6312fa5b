// A style: what a painted text looks like and how its escape sequences are written.
//
// Layout (24 bytes on a 64-bit target): the foreground and the background in 32 bits each (a
// colour's `bits()` with bit 7 set when present, all zero when absent), the attribute set and
// the quirk set in 16 bits each, and the optional condition as a function pointer (null when
// absent). Equality looks at the colours and attributes only: quirks and the condition change
// how a style is written, not what it is, so a style with only quirks still equals `DEFAULT`
// and writes no prefix.
//
// Building operations return a changed copy; each applies exactly one setting. `|` adds an
// attribute or a quirk. Writing a prefix or suffix allocates nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "paint/attr_quirk.hpp"
#include "paint/color.hpp"
#include "paint/condition.hpp"
#include "paint/set.hpp"
#include "paint/writer.hpp"

namespace morvane::paint {

class Style {
 public:
  constexpr Style() = default;

  constexpr std::optional<Color> foreground() const { return unpack(fg_); }
  constexpr std::optional<Color> background() const { return unpack(bg_); }
  constexpr Set<Attribute> attributes() const { return attributes_; }
  constexpr Set<Quirk> quirks() const { return quirks_; }
  constexpr std::optional<Condition> condition() const {
    if (condition_ == nullptr) return std::nullopt;
    return Condition(condition_);
  }

  constexpr Style fg(Color color) const {
    Style s = *this;
    s.fg_ = pack(color);
    return s;
  }
  constexpr Style bg(Color color) const {
    Style s = *this;
    s.bg_ = pack(color);
    return s;
  }
  constexpr Style attr(Attribute attribute) const {
    Style s = *this;
    s.attributes_ = attributes_.insert(attribute);
    return s;
  }
  constexpr Style quirk(Quirk quirk) const {
    Style s = *this;
    s.quirks_ = quirks_.insert(quirk);
    return s;
  }
  constexpr Style when(Condition condition) const {
    Style s = *this;
    s.condition_ = condition.function();
    return s;
  }
  constexpr Style bold() const { return attr(Attribute::Bold); }

  // ESC "[" codes "m": attributes in ascending order, then the background, then the
  // foreground, joined by ";". Nothing for a style equal to `DEFAULT`.
  bool fmt_prefix(Writer& out) const;
  // The reset sequence ESC "[0m", or nothing, as the quirks and the style say.
  bool fmt_suffix(Writer& out) const;

  friend constexpr bool operator==(const Style& a, const Style& b) {
    return a.fg_ == b.fg_ && a.bg_ == b.bg_ && a.attributes_ == b.attributes_;
  }
  friend constexpr Style operator|(const Style& s, Attribute a) { return s.attr(a); }
  friend constexpr Style operator|(const Style& s, Quirk q) { return s.quirk(q); }

 private:
  static constexpr std::uint32_t PRESENT = 0x80;
  static constexpr std::uint32_t pack(Color color) { return color.bits() | PRESENT; }
  static constexpr std::optional<Color> unpack(std::uint32_t bits) {
    if (bits == 0) return std::nullopt;
    return Color::from_bits(bits & ~PRESENT);
  }

  std::uint32_t fg_ = 0;
  std::uint32_t bg_ = 0;
  Set<Attribute> attributes_;
  Set<Quirk> quirks_;
  Condition::Fn condition_ = nullptr;
};

static_assert(sizeof(Style) == 16 + sizeof(void*));

inline constexpr Style DEFAULT{};

// A colour used as a style: that foreground and nothing else. `Color::Red | Attribute::Bold`.
constexpr Style operator|(Color color, Attribute a) { return DEFAULT.fg(color).attr(a); }

// The writer used while a prefix is written: joins codes with ";".
class AnsiSplicer {
 public:
  explicit AnsiSplicer(Writer& target) : target_(target) {}
  bool write_str(std::string_view text) { return target_.write_str(text); }
  // A ";" before every code but the first.
  bool splice() {
    bool ok = !started_ || target_.write_char(';');
    started_ = true;
    return ok;
  }
  Writer& target() { return target_; }

 private:
  Writer& target_;
  bool started_ = false;
};

}  // namespace morvane::paint
