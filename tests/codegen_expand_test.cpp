// Golden expansions of the `FromMeta` derive, through the `morvane expand --tokens` tool.
//
// Each fixture tests/fixtures/expand/NAME.rs holds one or more items; its golden file
// tests/golden/expand/NAME.txt is the tool's standard output (one token a line, spans as
// LINE:COL of the fixture or `call_site`), then a line `--- stderr`, the rendered errors, and a
// line `--- status N`. After an intended change of the output, regenerate them with
//   MORVANE_UPDATE_GOLDEN=1 build/gcc/morvane_tests --gtest_filter='Expand*'
// and read the diff before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tool_support.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// Runs the tool on a fixture and returns what the golden file holds.
std::string expand(const fs::path& fixture) {
  test::Captured run = test::capture(test::tool("expand --tokens " + fixture.string()));
  return run.out + "--- stderr\n" + run.err + "--- status " + std::to_string(run.status) + "\n";
}

class Expand : public testing::TestWithParam<std::string> {};

TEST_P(Expand, MatchesGolden) {
  fs::path root = MORVANE_SOURCE_DIR;
  fs::path fixture = root / "tests/fixtures/expand" / (GetParam() + ".rs");
  fs::path golden = root / "tests/golden/expand" / (GetParam() + ".txt");
  // The tool prints fixture paths as given; run it from the source root so they are relative.
  fs::current_path(root);
  std::string actual = expand(fs::relative(fixture, root));
  if (std::getenv("MORVANE_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << actual;
    GTEST_SKIP() << "rewrote " << golden;
  }
  EXPECT_EQ(actual, test::read_file(golden.string()));
}

std::vector<std::string> fixtures() {
  std::vector<std::string> names;
  for (const auto& entry :
       fs::directory_iterator(fs::path(MORVANE_SOURCE_DIR) / "tests/fixtures/expand"))
    if (entry.path().extension() == ".rs") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Golden, Expand, testing::ValuesIn(fixtures()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace morvane
