// The engine's one exception: a fatal stop.
//
// A fault in the user's source is a value (a syntax error or a diagnostic). A programming error
// of a derive's author, or input the host never sends, is a fatal stop: `fatal(message)` throws
// `Fatal`, and only the edges (the command-line tool and the host bridge) catch it, turning it
// into an exit status or a failed derive with the message. The throw is out of line
// (common/fatal.cpp), so a caller compiles one call, and this header, which much of the engine
// includes, goes without <stdexcept>.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace morvane {

class Fatal : public std::exception {
 public:
  explicit Fatal(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

[[noreturn]] void fatal(const std::string& message);

}  // namespace morvane
