// The engine's one exception: a fatal stop.
//
// A fault in the user's source is a value (a syntax error or a diagnostic). A programming error
// of a derive's author, or input the host never sends, is a fatal stop: `fatal(message)` throws
// `Fatal`, and only the edges (the command-line tool and the host bridge) catch it, turning it
// into an exit status or a failed derive with the message.
#pragma once

#include <stdexcept>
#include <string>

namespace morvane {

class Fatal : public std::runtime_error {
 public:
  explicit Fatal(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] inline void fatal(const std::string& message) { throw Fatal(message); }

}  // namespace morvane
