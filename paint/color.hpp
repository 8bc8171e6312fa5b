// Terminal colours and the SGR codes they write.
//
// A `Color` is four bytes: the variant tag (its order in `Color::Tag`) and up to three payload
// bytes (the palette index of `Indexed` in the first, r, g, b of `Rgb`). Payload bytes of the
// other variants are always zero, so equality is equality of the four bytes. `bits()` packs
// them into one integer, tag in bits 0-4, payload in bits 8-15, 16-23 and 24-31; bits 5-7 are
// always clear, which is what lets `Style` keep an optional colour in the same 32 bits.
#pragma once

#include <cstdint>

#include "paint/writer.hpp"

namespace morvane::paint {

class Style;

class Color {
 public:
  enum class Tag : std::uint8_t {
    Primary,
    Indexed,
    Rgb,
    Black,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    White,
    BrightBlack,
    BrightRed,
    BrightGreen,
    BrightYellow,
    BrightBlue,
    BrightMagenta,
    BrightCyan,
    BrightWhite,
  };

  // The variants without payload, spelled as values: `Color::Blue`.
  static const Color Primary, Black, Red, Green, Yellow, Blue, Magenta, Cyan, White;
  static const Color BrightBlack, BrightRed, BrightGreen, BrightYellow, BrightBlue, BrightMagenta,
      BrightCyan, BrightWhite;

  constexpr explicit Color(Tag tag) : tag_(tag) {}
  static constexpr Color indexed(std::uint8_t n) { return Color(Tag::Indexed, n, 0, 0); }
  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color(Tag::Rgb, r, g, b);
  }

  constexpr Tag tag() const { return tag_; }
  // The payload: the palette index of `Indexed`; r, g, b of `Rgb`; zero otherwise.
  constexpr std::uint8_t index() const { return a_; }
  constexpr std::uint8_t r() const { return a_; }
  constexpr std::uint8_t g() const { return b_; }
  constexpr std::uint8_t b() const { return c_; }

  constexpr std::uint32_t bits() const {
    return static_cast<std::uint32_t>(tag_) | std::uint32_t{a_} << 8 | std::uint32_t{b_} << 16 |
           std::uint32_t{c_} << 24;
  }
  static constexpr Color from_bits(std::uint32_t bits) {
    return Color(static_cast<Tag>(bits & 0x1f), static_cast<std::uint8_t>(bits >> 8),
                 static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24));
  }

  // 39, 38 (`Indexed`, `Rgb`), 30-37 or 90-97.
  constexpr std::uint8_t fg_base() const {
    switch (tag_) {
      case Tag::Primary:
        return 39;
      case Tag::Indexed:
      case Tag::Rgb:
        return 38;
      default: {
        auto order = static_cast<std::uint8_t>(tag_);
        return order <= static_cast<std::uint8_t>(Tag::White)
                   ? static_cast<std::uint8_t>(30 + order - static_cast<std::uint8_t>(Tag::Black))
                   : static_cast<std::uint8_t>(90 + order -
                                               static_cast<std::uint8_t>(Tag::BrightBlack));
      }
    }
  }

  // The codes without ESC, "[" or "m"; the background's base is ten more.
  bool fmt(Writer& out, bool background) const;

  // The eight plain colours become their bright variants; every other colour stays.
  constexpr Color to_bright() const {
    auto order = static_cast<std::uint8_t>(tag_);
    if (order >= static_cast<std::uint8_t>(Tag::Black) &&
        order <= static_cast<std::uint8_t>(Tag::White))
      return Color(static_cast<Tag>(order + 8));
    return *this;
  }

  // `DEFAULT` with this foreground and `Bold`.
  Style bold() const;

  friend constexpr bool operator==(Color, Color) = default;

 private:
  constexpr Color(Tag tag, std::uint8_t a, std::uint8_t b, std::uint8_t c)
      : tag_(tag), a_(a), b_(b), c_(c) {}

  Tag tag_;
  std::uint8_t a_ = 0, b_ = 0, c_ = 0;
};

static_assert(sizeof(Color) == 4);

inline constexpr Color Color::Primary{Tag::Primary};
inline constexpr Color Color::Black{Tag::Black};
inline constexpr Color Color::Red{Tag::Red};
inline constexpr Color Color::Green{Tag::Green};
inline constexpr Color Color::Yellow{Tag::Yellow};
inline constexpr Color Color::Blue{Tag::Blue};
inline constexpr Color Color::Magenta{Tag::Magenta};
inline constexpr Color Color::Cyan{Tag::Cyan};
inline constexpr Color Color::White{Tag::White};
inline constexpr Color Color::BrightBlack{Tag::BrightBlack};
inline constexpr Color Color::BrightRed{Tag::BrightRed};
inline constexpr Color Color::BrightGreen{Tag::BrightGreen};
inline constexpr Color Color::BrightYellow{Tag::BrightYellow};
inline constexpr Color Color::BrightBlue{Tag::BrightBlue};
inline constexpr Color Color::BrightMagenta{Tag::BrightMagenta};
inline constexpr Color Color::BrightCyan{Tag::BrightCyan};
inline constexpr Color Color::BrightWhite{Tag::BrightWhite};

}  // namespace morvane::paint
