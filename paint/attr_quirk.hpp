// Text attributes (bold, underline, ...) and quirks (how a style is written, not what it looks
// like). Both are members of a `Set`: bit n of the mask is the member of order n.
#pragma once

#include <cstdint>
#include <optional>

#include "paint/set.hpp"
#include "paint/writer.hpp"

namespace morvane::paint {

// The SGR code of an attribute is its order plus one.
enum class Attribute : std::uint8_t {
  Bold,
  Faint,
  Italic,
  Underline,
  SlowBlink,
  RapidBlink,
  Reverse,
  Conceal,
  CrossedOut,
};

enum class Quirk : std::uint8_t {
  HideWhenDisabled,  // painting off: write nothing at all
  Reapply,           // painting on: re-open after inner resets; off: strip inner escapes
  NoReset,           // no suffix, unless ResetAfter or ForceReset
  ResetAfter,        // always a reset suffix
  ForceReset,        // always a reset suffix (same effect as ResetAfter)
  BrightForeground,  // the foreground in its bright variant
  BrightBackground,  // the background in its bright variant
};

constexpr std::uint8_t code(Attribute attribute) {
  return static_cast<std::uint8_t>(attribute) + 1;
}
inline bool fmt(Attribute attribute, Writer& out) { return out.write_u32(code(attribute)); }

template <class T, std::uint8_t Max>
struct EnumSetMember {
  static constexpr std::uint8_t MAX_ORDER = Max;
  static constexpr std::uint16_t bit_mask(T member) {
    return static_cast<std::uint16_t>(1u << static_cast<std::uint8_t>(member));
  }
  static constexpr std::optional<T> from_bit_mask(std::uint16_t mask) {
    for (std::uint8_t order = 0; order <= Max; ++order)
      if (mask == (1u << order)) return static_cast<T>(order);
    return std::nullopt;
  }
};

template <>
struct SetMember<Attribute> : EnumSetMember<Attribute, 8> {};
template <>
struct SetMember<Quirk> : EnumSetMember<Quirk, 6> {};

constexpr Set<Attribute> operator|(Attribute a, Attribute b) { return Set<Attribute>(a) | b; }
constexpr Set<Quirk> operator|(Quirk a, Quirk b) { return Set<Quirk>(a) | b; }

static_assert(sizeof(Set<Attribute>) == 2 && sizeof(Set<Quirk>) == 2);
static_assert(sizeof(Set<Attribute>::Iter) == 4);

}  // namespace morvane::paint
