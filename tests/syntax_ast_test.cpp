// The syntax tree's own storage: the lists that keep their first value inline must copy, move
// and assign as whole values, whether they are still inline or have grown into a block.
#include <gtest/gtest.h>

#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "tools/readable/printer.hpp"

namespace morvane::syntax {
namespace {

Path path_of(std::string_view text) {
  ParseResult<Path> path = parse_path(*lex_str(text), PathStyle::Type);
  EXPECT_TRUE(path) << text;
  return path ? std::move(path).value() : Path();
}

std::string printed(const Path& path) { return print(to_token_stream(path)); }

// Segments and generic arguments of none, one (inline), two and many (grown) values; each
// path's arguments hold further such lists, so copies must be deep at every level.
TEST(InlineLists, CopyMoveAndAssignCarryEveryValueAndSeparator) {
  for (std::string_view text :
       {"a", "a::b", "a::b::c::d::e", "a<b>", "a<b, c<d>, e>::f", "a<b<c<d<e, f>>>>"}) {
    SCOPED_TRACE(text);
    const Path original = path_of(text);
    const std::string want = printed(original);

    Path copy = original;
    EXPECT_EQ(printed(copy), want);
    Path moved = std::move(copy);
    EXPECT_EQ(printed(moved), want);

    // Over a longer list and over a shorter one, by copy and by move.
    Path longer = path_of("x::y::z::w::v::u");
    longer = original;
    EXPECT_EQ(printed(longer), want);
    Path shorter = path_of("x");
    shorter = std::move(moved);
    EXPECT_EQ(printed(shorter), want);

    Path& same = shorter;
    shorter = same;
    EXPECT_EQ(printed(shorter), want);
    EXPECT_EQ(printed(original), want);  // the copies took nothing from it
  }
}

}  // namespace
}  // namespace morvane::syntax
