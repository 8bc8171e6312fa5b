// Test support for the tests that run the `morvane` tool: scratch files named by process, so
// that the test binaries of several builds may run side by side without spoiling each other's
// files, and a shell command run with its output, errors and exit status captured.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace morvane::test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The path of a scratch file `name` of this test process, in the tests' temporary folder.
inline std::string scratch_path(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) /
          ("morvane-" + std::to_string(getpid()) + "-" + name))
      .string();
}

// A scratch file that holds `text` while the object lives.
class ScratchFile {
 public:
  ScratchFile(const std::string& name, const std::string& text) : path_(scratch_path(name)) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The shell command that runs the tool with `args`.
inline std::string tool(const std::string& args) { return std::string(MORVANE_TOOL) + " " + args; }

struct Captured {
  std::string out;
  std::string err;
  int status;  // the exit status, or -1 when the command did not exit normally
};

// Runs `command` in the shell, its standard output and error redirected to scratch files that
// are read back and removed.
inline Captured capture(const std::string& command) {
  const std::string out = scratch_path("capture.out");
  const std::string err = scratch_path("capture.err");
  const int status = std::system((command + " > " + out + " 2> " + err).c_str());
  Captured captured{read_file(out), read_file(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return captured;
}

}  // namespace morvane::test
