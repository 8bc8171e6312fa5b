// The `morvane` command-line tool: `morvane COMMAND [ARGS]`, one subcommand per file.
//
// This file only dispatches. A fatal stop (`morvane::Fatal`) escaping a subcommand is the
// tool's own fault, not the user's: it is reported and exits with status 2.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "syntax/fatal.hpp"
#include "tools/command.hpp"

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
    name = "<stdin>";
  } else {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
      std::cerr << "error: cannot read " << name << "\n";
      return nullptr;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = std::move(buffer).str();
  }
  return &syntax::SourceMap::global().add(std::move(name), text);
}

void report(const syntax::LexError& error, std::string_view file) {
  std::cerr << "error: " << error.message << "\n";
  std::cerr << "--> " << file << ":" << error.line << ":" << error.column << "\n";
}

namespace {

void usage() {
  std::string text = "usage:";
  for (const Command& c : commands()) {
    text += "\n  morvane ";
    text += c.name;
    text += ' ';
    text += c.usage;
  }
  std::cerr << text << "\n";
}

}  // namespace
}  // namespace morvane::tools

int main(int argc, char** argv) {
  using namespace morvane::tools;
  if (argc < 2) {
    usage();
    return 2;
  }
  std::string_view name = argv[1];
  std::vector<std::string_view> args(argv + 2, argv + argc);
  for (const Command& command : commands()) {
    if (command.name != name) continue;
    try {
      return command.run(args);
    } catch (const morvane::Fatal& fatal) {
      std::cerr << "error: internal: " << fatal.what() << "\n";
      return 2;
    }
  }
  std::cerr << "error: unknown command `" << name << "`\n";
  usage();
  return 2;
}
