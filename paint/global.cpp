/*
 * Defines the shared condition cell and the query that calls it.
 */
#include "paint/global.hpp"

namespace morvane::paint {

constinit AtomicCondition ENABLED{Condition(&Condition::os_support)};

bool is_enabled() { return ENABLED.read(); }

}  // namespace morvane::paint
