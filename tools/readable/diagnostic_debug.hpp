// The Debug form of a diagnostic, for the tests: `debug(d)` and `debug(d, true)` write what
// Rust's `{:?}` and `{:#?}` print for the record. A span's debug form is `#` and its index
// (`#0` is the call site). Outside the engine crate, which never prints it.
#pragma once

#include <string>
#include <string_view>

#include "diagnostics/diagnostic.hpp"

namespace morvane::diagnostics {

// "Error", "Warning", "Note", "Help".
std::string_view debug_name(Level level);

// Rust's `{:?}` (and, with `pretty`, `{:#?}`) of the record.
std::string debug(const Diagnostic& diagnostic, bool pretty = false);

}  // namespace morvane::diagnostics
