/*
 * Turns a style into its opening and closing escape sequences: red on blue opens as ESC "[44;31m".
 */
#include "paint/style.hpp"

namespace morvane::paint {

namespace {
constexpr std::string_view RESET = "\x1b[0m";
}

Style Color::bold() const { return DEFAULT.fg(*this).bold(); }

bool Style::fmt_prefix(Writer& out) const {
  if (*this == DEFAULT) return true;
  AnsiSplicer splicer(out);
  if (!splicer.write_str("\x1b[")) return false;
  for (Attribute attribute : attributes_.iter())
    if (!splicer.splice() || !fmt(attribute, out)) return false;
  if (auto b = background()) {
    // Changes only the eight plain colours: blue goes from 44 to 104.
    if (quirks_.contains(Quirk::BrightBackground)) b = b->to_bright();
    if (!splicer.splice() || !b->fmt(out, true)) return false;
  }
  if (auto f = foreground()) {
    if (quirks_.contains(Quirk::BrightForeground)) f = f->to_bright();
    if (!splicer.splice() || !f->fmt(out, false)) return false;
  }
  return splicer.write_str("m");
}

bool Style::fmt_suffix(Writer& out) const {
  // Tested before `NoReset`, so these two quirks win over it and write a reset even for a style
  // equal to `DEFAULT`.
  if (quirks_.contains(Quirk::ForceReset) || quirks_.contains(Quirk::ResetAfter))
    return out.write_str(RESET);
  if (quirks_.contains(Quirk::NoReset) || *this == DEFAULT) return true;
  return out.write_str(RESET);
}

}  // namespace morvane::paint
