// The one global painting switch.
//
// `ENABLED` holds `Condition::os_support` from load time on (it is constant-initialised, so no
// display can see it unset) and nothing in the engine replaces it, so painting is off: the
// engine's messages are written in their plain form. `is_enabled()` reads it afresh on every
// call, so a caller that does show escape sequences (the painting tests) can switch it on.
#pragma once

#include "paint/condition.hpp"

namespace morvane::paint {

extern AtomicCondition ENABLED;

bool is_enabled();

}  // namespace morvane::paint
