// The tool's item walks on files nested far deeper than real code: inline modules are found at
// any depth, without native recursion, and `morvane parse` keeps the module path of each item
// in memory proportional to the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ToolRobustness, DeeplyNestedModules) {
  const int depth = 100'000;
  std::string source;
  for (int i = 0; i < depth; ++i) source += "mod m { ";
  source += "#[derive(FromMeta)] struct S { a: u8 }";
  for (int i = 0; i < depth; ++i) source += " }";
  source += "\nstruct Top;\n";
  // Named by process, so that test binaries of several builds may run side by side.
  const std::string base = testing::TempDir() + "/deep_modules." + std::to_string(getpid());
  const std::string file = base + ".rs";
  std::ofstream(file, std::ios::binary) << source;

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
    const std::string out = base + ".out";
    const std::string err = base + ".err";
    std::string command =
        std::string(MORVANE_TOOL) + " " + c.command + " " + file + " > " + out + " 2> " + err;
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.command << " died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.command << ": " << read(err);
    EXPECT_NE(read(out).find(c.expected), std::string::npos) << c.command;
  }
  for (const char* suffix : {".rs", ".out", ".err"}) std::remove((base + suffix).c_str());
}

}  // namespace
