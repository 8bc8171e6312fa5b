// The derive on items that hold token trees nested far beyond the parser's limit where the
// grammar keeps tokens unparsed (attribute arguments, macro types, block lengths): the
// expansion is made and printed without native recursion over those trees.
#include <gtest/gtest.h>

#include <string>

#include "codegen/lib.hpp"
#include "syntax/lexer.hpp"
#include "syntax/print.hpp"

namespace morvane::codegen {
namespace {

TEST(DeriveRobustness, DeepUnparsedTokensPassThrough) {
  const int depth = 100'000;
  const std::string deep = std::string(depth, '(') + std::string(depth, ')');
  const std::string cases[] = {
      "struct S { #[other(" + deep + ")] a: u8 }",
      "#[other(" + deep + ")] struct S { a: u8 }",
      "struct S { a: m!(" + deep + ") }",
      "struct S { a: [u8; { " + deep + " }] }",
  };
  for (const std::string& source : cases) {
    syntax::LexResult tokens = syntax::lex_str(source);
    ASSERT_TRUE(tokens) << source.substr(0, 30);
    std::string expansion = syntax::to_rust_text(derive_from_meta(*tokens));
    EXPECT_NE(expansion.find("::morvane::FromMeta for S {"), std::string::npos)
        << source.substr(0, 30) << ": " << expansion.substr(0, 200);
  }
}

}  // namespace
}  // namespace morvane::codegen
