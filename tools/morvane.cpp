// The `morvane` command-line tool.
#include <cstdio>

int main() {
  std::fputs("usage: morvane lex|parse|expand [FILE|-]\n", stderr);
  return 2;
}
