/*
 * Writes a colour's SGR parameters as decimal text, stopping at the first failed write: red as
 * background gives 41, palette index 200 as foreground gives 38;5;200.
 */
#include "paint/color.hpp"

namespace morvane::paint {

bool Color::fmt(Writer& out, bool background) const {
  std::uint32_t base = fg_base() + (background ? 10u : 0u);
  if (!out.write_u32(base)) return false;
  switch (tag_) {
    case Tag::Indexed:
      return out.write_str(";5;") && out.write_u32(a_);
    case Tag::Rgb:
      return out.write_str(";2;") && out.write_u32(a_) && out.write_char(';') &&
             out.write_u32(b_) && out.write_char(';') && out.write_u32(c_);
    default:
      return true;
  }
}

}  // namespace morvane::paint
