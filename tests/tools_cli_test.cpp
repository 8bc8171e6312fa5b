// The tool's edges: its usage text, the inputs it refuses, running out of memory, and a derive
// input that does not parse in `morvane expand`.
#include <gtest/gtest.h>

#include <string>

#include "syntax/parse.hpp"
#include "tests/tool_support.hpp"

namespace morvane {
namespace {

TEST(Cli, HelpGoesToStandardOutputAndMistakesToStandardError) {
  for (const char* help : {"help", "--help", "-h"}) {
    test::Captured run = test::capture(test::tool(help));
    EXPECT_EQ(run.status, 0) << help;
    EXPECT_EQ(run.out.rfind("usage: morvane COMMAND [ARGS]\n", 0), 0u) << help;
    for (const char* command : {"lex [FILE|-]", "parse [FILE|-]", "expand [--tokens] [FILE|-]"})
      EXPECT_NE(run.out.find(command), std::string::npos) << help << ": " << command;
    EXPECT_EQ(run.err, "") << help;
  }
  test::Captured none = test::capture(test::tool(""));
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err.rfind("usage: morvane", 0), 0u);

  test::Captured unknown = test::capture(test::tool("lexx a.rs"));
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err.rfind("error: unknown command `lexx`\n\nusage: morvane", 0), 0u)
      << unknown.err;
}

// A directory, or a file that is not there, is an error of the input, never an empty file.
TEST(Cli, UnreadableInputIsAnError) {
  const std::string dir = testing::TempDir();
  for (const char* command : {"lex", "parse", "expand", "expand --tokens"}) {
    test::Captured run = test::capture(test::tool(std::string(command) + " " + dir));
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.out, "") << command;
    EXPECT_EQ(run.err, "error: cannot read " + dir + ": it is a directory\n") << command;

    test::Captured missing =
        test::capture(test::tool(std::string(command) + " " + dir + "/no-such-file.rs"));
    EXPECT_EQ(missing.status, 1) << command;
    EXPECT_EQ(missing.err.rfind("error: cannot read ", 0), 0u) << command;
  }
}

// Out of memory is reported on one line with status 2, not as an abort. The address
// sanitizer reserves more address space than any such limit, so it cannot run under one.
TEST(Cli, OutOfMemoryIsAnErrorNotAnAbort) {
  if (syntax::kSanitized) {
    GTEST_SKIP() << "runs under an address-space limit, which the address sanitizer cannot";
  }
  std::string source;
  for (int i = 0; i < 4'000'000; ++i) source += "a ";  // 4 million tokens
  test::ScratchFile file("out_of_memory.rs", source);
  for (const char* command : {"lex", "parse", "expand"}) {
    test::Captured run =
        test::capture("ulimit -v 60000; " + test::tool(std::string(command) + " " + file.path()));
    EXPECT_EQ(run.status, 2) << command << ": " << run.err;
    EXPECT_EQ(run.err, "error: out of memory\n") << command;
  }
}

// Output that does not arrive (a full disk, a closed standard output) is an error with status 2,
// whatever the command printed: never a success.
TEST(Cli, FailedWriteToStandardOutputIsAnError) {
  test::ScratchFile file("write_fails.rs", "#[derive(FromMeta)]\nstruct S { a: u8 }\n");
  const struct {
    const char* redirect;
    const char* why;
  } outputs[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
  for (const auto& output : outputs) {
    for (const char* command : {"lex", "parse", "expand", "expand --tokens", "help"}) {
      // The group's own redirection of standard output is overridden inside it.
      test::Captured run =
          test::capture("{ " + test::tool(std::string(command) + " " + file.path()) + " " +
                        output.redirect + "; }");
      EXPECT_EQ(run.status, 2) << command << " " << output.redirect;
      EXPECT_EQ(run.err, std::string("error: cannot write standard output: ") + output.why + "\n")
          << command << " " << output.redirect;
    }
  }
}

// Wherever memory runs out in a derive, the error unwinds through the destructors of what was
// built, and none of them may need memory itself: one struct of 20,000 fields expanded under
// each limit of a range, so that the failing allocation falls in every stage of the derive.
TEST(Cli, OutOfMemoryInADeriveIsAnErrorAtEveryLimit) {
  if (syntax::kSanitized) {
    GTEST_SKIP() << "runs under an address-space limit, which the address sanitizer cannot";
  }
  std::string source = "#[derive(FromMeta)]\nstruct Big {\n";
  for (int i = 0; i < 20'000; ++i) source += "    f" + std::to_string(i) + ": u8,\n";
  source += "}\n";
  test::ScratchFile file("out_of_memory_derive.rs", source);
  for (int limit = 62'000; limit <= 98'000; limit += 1'000) {
    test::Captured run = test::capture("ulimit -v " + std::to_string(limit) + "; " +
                                       test::tool("expand " + file.path()));
    EXPECT_EQ(run.status, 2) << "limit " << limit << " KB: " << run.err;
    EXPECT_EQ(run.err, "error: out of memory\n") << "limit " << limit << " KB";
  }
}

// An item that does not read as a derive input is reported at its position, as `morvane
// parse` reports it; the items after it are still expanded.
TEST(Cli, ExpandReportsAnItemThatDoesNotParseAtItsPosition) {
  test::ScratchFile file("expand_unparsed.rs",
                         "#[derive(FromMeta)]\nstruct Broken {\n    x: ,\n}\n\n"
                         "#[derive(FromMeta)]\nstruct Fine { a: u8 }\n");
  test::Captured expand = test::capture(test::tool("expand " + file.path()));
  EXPECT_EQ(expand.status, 1);
  EXPECT_EQ(expand.err, "error: expected type\n--> " + file.path() + ":3:8\n");
  EXPECT_EQ(expand.out.find("Broken"), std::string::npos);
  EXPECT_NE(expand.out.find("impl ::morvane::FromMeta for Fine"), std::string::npos);

  test::Captured parse = test::capture(test::tool("parse " + file.path()));
  EXPECT_EQ(parse.status, 1);
  EXPECT_EQ(parse.err, expand.err);
}

// A shebang line does not hide the item after it from either command.
TEST(Cli, ShebangLineIsSkipped) {
  test::ScratchFile file(
      "shebang.rs", "#!/usr/bin/env run-cargo-script\n#[derive(FromMeta)]\nstruct S { a: u8 }\n");
  test::Captured parse = test::capture(test::tool("parse " + file.path()));
  EXPECT_EQ(parse.status, 0) << parse.err;
  EXPECT_EQ(parse.out, "struct S named\n  field 0 a: u8\n");
  test::Captured expand = test::capture(test::tool("expand --tokens " + file.path()));
  EXPECT_EQ(expand.status, 0) << expand.err;
  EXPECT_NE(expand.out.find("item S\n"), std::string::npos);
  EXPECT_NE(expand.out.find("3:8 ident S"), std::string::npos);  // positions stay right
}

}  // namespace
}  // namespace morvane
