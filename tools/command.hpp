// The subcommands of the `morvane` tool.
//
// Each subcommand lives in its own file and registers itself with `MORVANE_COMMAND`; the
// dispatcher in morvane.cpp finds it by name. Registration is by static objects, which is safe
// here because the tool's sources are linked directly into the executable, never through a
// library that could drop an unreferenced object file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.hpp"
#include "syntax/span.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::tools {

struct Command {
  std::string_view name;
  std::string_view usage;    // the arguments, e.g. "[FILE|-]"
  std::string_view summary;  // what it prints, for the usage text
  // Runs with the arguments after the subcommand's name; returns the exit status.
  int (*run)(std::span<const std::string_view> args);
};

std::vector<Command>& commands();

struct Registration {
  explicit Registration(Command command) { commands().push_back(command); }
};

#define MORVANE_COMMAND(name, usage, summary, fn)                             \
  static const ::morvane::tools::Registration morvane_command_registration_ { \
    { name, usage, summary, fn }                                              \
  }

// Reads FILE, or standard input for `-` or no argument, into the source map. On failure (no
// such file, a directory, a read error) prints `error: ...` on stderr and returns null.
const syntax::SourceFile* read_source(std::span<const std::string_view> args);

// Flushes standard output; false when a write to it failed (a full disk, a closed descriptor).
// The tool reports the first failure and exits with status 2 once the command is done.
bool flush_output();

// Prints a lex error as `error: MESSAGE` and `--> FILE:LINE:COL` on stderr.
void report(const syntax::LexError& error, std::string_view file);

}  // namespace morvane::tools
