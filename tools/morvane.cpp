// The `morvane` command-line tool: `morvane COMMAND [ARGS]`, one subcommand per file.
//
// This file dispatches and holds the tool's edges. A fatal stop (`morvane::Fatal`) escaping a
// subcommand is the tool's own fault, not the user's, and running out of memory or output that
// cannot be written (a full disk, a closed standard output) is the machine's: each is reported
// on one line and exits with status 2, never as an abort or a silent success.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "tools/command.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::tools {

std::vector<Command>& commands() {
  static std::vector<Command> list;
  return list;
}

const syntax::SourceFile* read_source(std::span<const std::string_view> args) {
  std::string name = args.empty() ? "-" : std::string(args[0]);
  std::string text;
  if (name == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
      std::cerr << "error: cannot read standard input\n";
      return nullptr;
    }
    name = "<stdin>";
  } else {
    // A directory opens as a stream that reads as empty: refuse it by name first.
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored)) {
      std::cerr << "error: cannot read " << name << ": it is a directory\n";
      return nullptr;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
      std::cerr << "error: cannot read " << name << ": " << std::strerror(errno) << "\n";
      return nullptr;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
      std::cerr << "error: cannot read " << name << "\n";
      return nullptr;
    }
    text = std::move(buffer).str();
  }
  return &syntax::SourceMap::global().add(std::move(name), text);
}

void report(const syntax::LexError& error, std::string_view file) {
  std::cerr << "error: " << error.message << "\n";
  std::cerr << "--> " << file << ":" << error.line << ":" << error.column << "\n";
}

namespace {

// Why the first flush of standard output failed, or 0.
int output_errno = 0;

}  // namespace

bool flush_output() {
  // A write that failed while the command printed set the error flag, and errno then: the
  // command has only printed since, so errno still says why.
  if (std::ferror(stdout) && output_errno == 0) output_errno = errno;
  errno = 0;
  std::cout.flush();  // in step with stdio, this flushes `stdout` as well
  const bool flushed = std::fflush(stdout) == 0 && std::cout.good();
  if (!flushed && output_errno == 0) output_errno = errno;
  return flushed;
}

namespace {

std::string usage_text() {
  std::string text = "usage: morvane COMMAND [ARGS]\n\ncommands:\n";
  std::vector<std::pair<std::string, std::string_view>> lines;
  std::size_t width = 0;
  for (const Command& c : commands()) {
    lines.emplace_back(std::string(c.name) + " " + std::string(c.usage), c.summary);
    width = std::max(width, lines.back().first.size());
  }
  lines.emplace_back("help", "this text");
  for (const auto& [call, summary] : lines) {
    text += "  " + call + std::string(width + 2 - std::min(width, call.size()), ' ');
    text += summary;
    text += '\n';
  }
  text += "\nFILE `-`, or no FILE, reads standard input.\n";
  return text;
}

int run(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << usage_text();
    return 2;
  }
  std::string_view name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    std::cout << usage_text();
    return 0;
  }
  std::vector<std::string_view> args(argv + 2, argv + argc);
  for (const Command& command : commands()) {
    if (command.name == name) return command.run(args);
  }
  std::cerr << "error: unknown command `" << name << "`\n\n" << usage_text();
  return 2;
}

// Flushes standard output and says whether everything written to it arrived; if not, reports
// why on standard error. A failed write only marks the stream, so a command that printed into
// a full disk or a closed descriptor learns of it here, once, whatever it printed.
bool output_written() {
  if (flush_output() && !std::ferror(stdout)) return true;
  std::string message = "error: cannot write standard output";
  if (output_errno != 0) message += std::string(": ") + std::strerror(output_errno);
  message += '\n';
  std::fputs(message.c_str(), stderr);
  return false;
}

}  // namespace
}  // namespace morvane::tools

int main(int argc, char** argv) {
  try {
    const int status = morvane::tools::run(argc, argv);
    return morvane::tools::output_written() ? status : 2;
  } catch (const morvane::Fatal& fatal) {
    std::cerr << "error: internal: " << fatal.what() << "\n";
    return 2;
  } catch (const std::bad_alloc&) {
    // Whatever was being built is gone by now, so the message has room to be written.
    std::fputs("error: out of memory\n", stderr);
    return 2;
  }
}
