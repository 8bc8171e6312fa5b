/*
 * Wraps the caller's message in a `Fatal` and throws it, so control never returns.
 */
#include "common/fatal.hpp"

namespace morvane {

void fatal(const std::string& message) { throw Fatal(message); }

}  // namespace morvane
