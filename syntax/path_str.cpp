// A short name read as a path: the lexer, then the path grammar over all of its tokens. Kept
// apart from the grammar so that only its users need the lexer.
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"

namespace morvane::syntax {

Expected<Path, PathStrError> parse_path_str(std::string_view text) {
  LexResult tokens = lex_str(text);
  if (!tokens) return unexpected(PathStrError{PathStrError::Kind::Lex, tokens.error().message});
  ParseResult<Path> path = parse_path(*tokens, PathStyle::Mod);
  if (!path) return unexpected(PathStrError{PathStrError::Kind::Syntax, path.error().message()});
  return std::move(path).value();
}

}  // namespace morvane::syntax
