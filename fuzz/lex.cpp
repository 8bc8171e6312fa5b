// Fuzzes the lexer on any bytes: lexing either succeeds or fails with a position inside the
// text, and what lexed prints back to text that lexes to the same tokens with the same spacing.
// The listing of `morvane lex` and every printer run on every stream that lexed.
#include <string>
#include <vector>

#include "fuzz/common.hpp"
#include "tools/readable/dump.hpp"
#include "tools/readable/print.hpp"
#include "tools/readable/source_map.hpp"

namespace {

using namespace morvane::syntax;

// Same trees, texts, delimiters and (when `spacing`) spacings; spans are not compared.
bool same_tokens(const TokenStream& a, const TokenStream& b, bool spacing) {
  std::vector<std::pair<const TokenStream*, const TokenStream*>> work{{&a, &b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    if (x->size() != y->size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i) {
      const TokenTree& s = (*x)[i];
      const TokenTree& t = (*y)[i];
      if (s.kind() != t.kind()) return false;
      if (const Group* g = s.group()) {
        if (g->delimiter() != t.group()->delimiter()) return false;
        work.emplace_back(&g->stream(), &t.group()->stream());
      } else if (const Ident* id = s.ident()) {
        if (!(*id == *t.ident())) return false;
      } else if (const Punct* p = s.punct()) {
        if (p->as_char() != t.punct()->as_char() ||
            (spacing && p->spacing() != t.punct()->spacing()))
          return false;
      } else if (s.literal()->text() != t.literal()->text()) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input is one derive's worth of texts, freed when it is done, as the host does.
  morvane::syntax::Symbol::Scope texts;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  // A file of its own, outside the global source map, so runs do not pile files up; its text
  // has CRLF turned into LF, as the map does for the files it keeps.
  std::string normalized;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) normalized += text[i];
  }
  SourceFile file("fuzz.rs", normalized, 1);
  auto lexed = lex_file(file);
  if (!lexed) {
    const LexError& e = lexed.error();
    if (e.message.empty()) morvane::fuzz::fail("lex error without a message");
    if (!file.contains(e.span)) morvane::fuzz::fail("lex error span outside the file");
    if (e.line == 0 || e.column == 0) morvane::fuzz::fail("lex error without a position");
    if (lex_str(text)) morvane::fuzz::fail("lex_str accepts what lex_file refuses");
    return 0;
  }
  (void)dump(*lexed, [&](Span s) {
    if (!file.contains(s)) morvane::fuzz::fail("token span outside the file");
    Location l = file.locate(s.index() - file.base());
    return std::to_string(l.line) + ":" + std::to_string(l.column);
  });
  // The exact printer keeps spacing; the readable ones keep the tokens.
  const std::string printed[] = {print(*lexed), to_rust_text(*lexed), print_pretty(*lexed)};
  for (const std::string& text : printed) {
    auto again = morvane::fuzz::lex_printed(text);
    if (!again) morvane::fuzz::fail("printed tokens do not lex");
    if (!same_tokens(*lexed, *again, &text == &printed[0])) {
      morvane::fuzz::fail("printed tokens lex differently");
    }
  }
  return 0;
}
