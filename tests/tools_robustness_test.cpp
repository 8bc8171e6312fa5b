// The tool's item walks on files nested far deeper than real code: inline modules are found at
// any depth, without native recursion, and `morvane parse` keeps the module path of each item
// in memory proportional to the file.
#include <gtest/gtest.h>

#include <string>

#include "tests/tool_support.hpp"

namespace morvane {
namespace {

TEST(ToolRobustness, DeeplyNestedModules) {
  const int depth = 100'000;
  std::string source;
  for (int i = 0; i < depth; ++i) source += "mod m { ";
  source += "#[derive(FromMeta)] struct S { a: u8 }";
  for (int i = 0; i < depth; ++i) source += " }";
  source += "\nstruct Top;\n";
  test::ScratchFile file("deep_modules.rs", source);

  std::string path;
  for (int i = 0; i < depth; ++i) path += "m::";
  struct Case {
    const char* command;
    std::string expected;  // a line of the output
  };
  const Case cases[] = {
      {"parse", "struct " + path + "S named\n"},
      {"parse", "\nstruct Top unit\n"},
      {"expand", "impl ::morvane::FromMeta for S"},
  };
  for (const Case& c : cases) {
    test::Captured run = test::capture(test::tool(std::string(c.command) + " " + file.path()));
    ASSERT_NE(run.status, -1) << c.command << " died";
    EXPECT_EQ(run.status, 0) << c.command << ": " << run.err;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.command;
  }
}

}  // namespace
}  // namespace morvane
