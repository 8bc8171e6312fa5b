// The field attribute `#[meta(naked)]`: it makes a field positional.
//
// A naked field is filled from the next bare parameter of the list (a literal or a path)
// instead of from the parameter named after it. `Naked` is what one `meta` attribute converts
// into; a field reads its attributes with `one_from_attrs<Naked>("meta", attrs)`, and a field
// without any `meta` attribute yields no value, which counts as not naked.
//
// `Naked{}` is the record with the flag clear. `Naked` supplies no `default_value()` on
// purpose: an absent attribute must read as "no value", not as a value.
#pragma once

#include <span>

#include "core/from_meta/meta_item.hpp"
#include "diagnostics/diagnostic.hpp"

namespace morvane::codegen {

struct Naked {
  bool naked = false;

  // Reads `meta(naked)`: only the list's first item is looked at, and it must be the path
  // `naked`; anything else is "expected `naked`" at the whole item.
  static diagnostics::Result<Naked> from_meta(const core::from_meta::MetaItem& meta);

  friend bool operator==(const Naked&, const Naked&) = default;
};

// Whether a field with `attrs` is naked: what `one_from_attrs<Naked>("meta", attrs)` reads,
// failures included.
diagnostics::Result<bool> is_naked(std::span<const syntax::Attribute> attrs);

}  // namespace morvane::codegen
