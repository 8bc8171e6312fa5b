// A keyword's symbol asked of a word that the keyword list lacks.
// expect: not a keyword
#include "syntax/symbol.hpp"

namespace morvane {
constexpr syntax::Symbol kWherever = syntax::Symbol::keyword("wherever");
}  // namespace morvane
