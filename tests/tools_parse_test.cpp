// `morvane parse`: the model listing of real-looking files against golden listings, and the
// error report of a file that does not parse. After an intended change of the format,
// regenerate the listings with `build/gcc/morvane parse tests/fixtures/NAME.rs >
// tests/golden/parse/NAME.txt` and review the diff.
#include <gtest/gtest.h>

#include <string>

#include "tests/tool_support.hpp"

namespace morvane {
namespace {

TEST(ParseTool, ListingsEqualTheGoldenFiles) {
  for (std::string name : {"items", "modules"}) {
    std::string fixture = std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/" + name + ".rs";
    test::Captured run = test::capture(test::tool("parse " + fixture));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, test::read_file(std::string(MORVANE_SOURCE_DIR) + "/tests/golden/parse/" +
                                       name + ".txt"))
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
      // Attributes that no item follows, at the last of them, as rustc reports them.
      {"struct A;\n#[derive(Debug)]\n", "expected item after attributes", "2:1"},
      {"mod m {\n    struct A;\n    #[derive(Debug)] #[allow(x)]\n}\n",
       "expected item after attributes", "3:22"},
      {"#![allow(x)]\nmod m { #[a] }\n", "expected item after attributes", "2:9"},
      {"struct A;\n/// doc\n", "expected item after doc comment", "2:1"},
      // What does not start as an item, where rustc 1.95 refuses it: a path that no `!`
      // follows at the token after it (at its last token at the end), anything else at its
      // first token, and what follows a visibility at the visibility.
      {"garbage\n", "expected item", "1:1"},
      {"1 + 2\n", "expected item", "1:1"},
      {"let x = 1;\n", "expected item", "1:1"},
      {"struct A;\n  \n   foo bar\n", "expected item", "3:8"},
      {"foo::bar\n", "expected item", "1:6"},
      {"foo = 1;\n", "expected item", "1:5"},
      {"#[a] garbage\n", "expected item", "1:6"},
      {"x!(1); {}\n", "expected item", "1:8"},
      {"pub(crate) 1\n", "expected item", "1:1"},
      {"mod m { fn f() {} \"s\" }\n", "expected item", "1:19"},
      {"r#fn\n", "expected item", "1:1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    test::ScratchFile in("bad" + std::to_string(++n) + ".rs", c.source);
    test::Captured run = test::capture(test::tool("parse " + in.path()));
    EXPECT_EQ(run.status, 1) << c.source;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: " + c.message + "\n--> " + in.path() + ":" + c.position + "\n");
  }
}

// Every kind of item passes unchecked, macro invocations and contextual keywords included.
TEST(ParseTool, OtherItemsAreSkipped) {
  test::ScratchFile in("items_skipped.rs",
                       "use a::b; extern crate core; fn f() {} async fn g() {} const C: u8 = 1;\n"
                       "static S: u8 = 1; type T = u8; trait R {} impl R for u8 {}\n"
                       "unsafe extern \"C\" {} macro_rules! m { () => {} } m!(); self::m! {}\n"
                       "::m![]; auto trait A {} default fn d() {} macro n() {} mod o;\n"
                       "pub(crate) union U { a: u8 }\n");
  test::Captured run = test::capture(test::tool("parse " + in.path()));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "union U\n  field 0 a: u8\n");
}

TEST(ParseTool, ReadsStandardInput) {
  test::Captured run =
      test::capture("printf 'struct S<T: Clone = u8>(T);' | " + test::tool("parse -"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "struct S tuple\n  generic type T: Clone = u8\n  field 0: T\n");
}

}  // namespace
}  // namespace morvane
