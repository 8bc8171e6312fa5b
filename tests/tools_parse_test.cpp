// `morvane parse`: the model listing of real-looking files against golden listings, and the
// error report of a file that does not parse. After an intended change of the format,
// regenerate the listings with `build/gcc/morvane parse tests/fixtures/NAME.rs >
// tests/golden/parse/NAME.txt` and review the diff.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

int run(const std::string& args, const std::string& out, const std::string& err) {
  std::string command = std::string(MORVANE_TOOL) + " parse " + args + " > " + out + " 2> " + err;
  int status = std::system(command.c_str());
  return WEXITSTATUS(status);
}

TEST(ParseTool, ListingsEqualTheGoldenFiles) {
  for (std::string name : {"items", "modules"}) {
    std::string out = testing::TempDir() + "/" + name + ".parse.txt";
    std::string err = testing::TempDir() + "/" + name + ".parse.err";
    std::string fixture = std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/" + name + ".rs";
    ASSERT_EQ(run(fixture, out, err), 0) << read(err);
    EXPECT_EQ(read(out),
              read(std::string(MORVANE_SOURCE_DIR) + "/tests/golden/parse/" + name + ".txt"))
        << name;
  }
}

TEST(ParseTool, SyntaxErrorGoesToStderrWithPositionAndNothingToStdout) {
  struct Case {
    std::string source;
    std::string message;
    std::string position;
  } cases[] = {
      {"struct A;\nmod m {\n    struct S { x: u8 y: u8 }\n}\n", "expected `,`", "3:22"},
      {"enum E<T { A }\n", "expected `,` or `>`", "1:10"},
      {"struct S<T>(T) where T: Copy\n", "unexpected end of input, expected `;`", "2:1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string in = testing::TempDir() + "/bad" + std::to_string(++n) + ".rs";
    std::string out = in + ".out", err = in + ".err";
    std::ofstream(in) << c.source;
    EXPECT_EQ(run(in, out, err), 1) << c.source;
    EXPECT_EQ(read(out), "");
    EXPECT_EQ(read(err), "error: " + c.message + "\n--> " + in + ":" + c.position + "\n");
  }
}

TEST(ParseTool, ReadsStandardInput) {
  std::string out = testing::TempDir() + "/stdin.out", err = testing::TempDir() + "/stdin.err";
  std::string command = "printf 'struct S<T: Clone = u8>(T);' | " + std::string(MORVANE_TOOL) +
                        " parse - > " + out + " 2> " + err;
  ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << read(err);
  EXPECT_EQ(read(out), "struct S tuple\n  generic type T: Clone = u8\n  field 0: T\n");
}

}  // namespace
