// `morvane lex [FILE|-]`: the tokens of a Rust source file, one line each (see
// tools/readable/dump.hpp).
#include <iostream>

#include "syntax/lexer.hpp"
#include "tools/command.hpp"
#include "tools/readable/dump.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::tools {
namespace {

int lex(std::span<const std::string_view> args) {
  if (args.size() > 1) {
    std::cerr << "usage: morvane lex [FILE|-]\n";
    return 2;
  }
  const syntax::SourceFile* file = read_source(args);
  if (!file) return 1;
  syntax::LexResult tokens = syntax::lex_file(*file);
  if (!tokens) {
    report(tokens.error(), file->name());
    return 1;
  }
  syntax::dump(std::cout, *tokens);
  return 0;
}

MORVANE_COMMAND("lex", "[FILE|-]", "the tokens of a Rust source file, one a line", lex);

}  // namespace
}  // namespace morvane::tools
