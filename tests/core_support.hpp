// Test support for the derive framework: Rust snippets with real spans, and a one-line token
// listing that shows where every token points.
//
// `Source` adds its text to the global source map as a file of its own and lexes it, so each
// token's span is its byte offset in the snippet. `Source::show` writes a token stream on one
// line: tokens separated by blanks, a joint punct glued to what follows, groups as their
// delimiters around their content; a token at the call site is written bare, one from the
// snippet as `text@offset` (a group's span after its opening delimiter), and one from anywhere
// else as `text@?`. So `match self { E@5::A@9(__0@11) => {} }` reads as the tokens it is.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/span.hpp"
#include "syntax/token.hpp"
#include "tools/readable/source_map.hpp"

namespace morvane::test {

class Source {
 public:
  explicit Source(std::string_view text)
      : file_(&syntax::SourceMap::global().add("snippet.rs", text)) {
    syntax::LexResult lexed = syntax::lex_file(*file_);
    if (!lexed) ADD_FAILURE() << "snippet does not lex: " << lexed.error().message;
    if (lexed) tokens_ = std::move(lexed).value();
  }

  const syntax::TokenStream& tokens() const { return tokens_; }

  // The span of the byte where the `nth` occurrence of `needle` starts.
  syntax::Span at(std::string_view needle, int nth = 0) const {
    std::size_t pos = file_->text().find(needle);
    for (int i = 0; i < nth && pos != std::string_view::npos; ++i) {
      pos = file_->text().find(needle, pos + 1);
    }
    if (pos == std::string_view::npos) {
      ADD_FAILURE() << "no `" << needle << "` in the snippet";
      return syntax::Span::call_site();
    }
    return file_->span_at(pos);
  }

  std::string where(syntax::Span span) const {
    if (span.is_call_site()) return "";
    if (!file_->contains(span)) return "@?";
    return "@" + std::to_string(span.index() - file_->base());
  }

  std::string show(const syntax::TokenStream& tokens) const {
    std::string out;
    write(tokens, out, true);
    return out;
  }
  // The same listing without spans.
  std::string text(const syntax::TokenStream& tokens) const {
    std::string out;
    write(tokens, out, false);
    return out;
  }

 private:
  void write(const syntax::TokenStream& tokens, std::string& out, bool spans) const {
    auto where = [&](syntax::Span span) { return spans ? this->where(span) : std::string(); };
    bool glue = true;
    for (const syntax::TokenTree& tree : tokens) {
      if (!glue) out += ' ';
      glue = false;
      if (const syntax::Group* g = tree.group()) {
        static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
        static constexpr const char* kClose[] = {")", "}", "]", "»"};
        const auto d = static_cast<int>(g->delimiter());
        out += kOpen[d];
        out += where(g->span());
        if (!g->stream().empty()) {
          out += ' ';
          write(g->stream(), out, spans);
          out += ' ';
        }
        out += kClose[d];
      } else if (const syntax::Ident* i = tree.ident()) {
        out += i->to_string() + where(i->span());
      } else if (const syntax::Punct* p = tree.punct()) {
        out += p->as_char();
        out += where(p->span());
        glue = p->is_joint();
      } else {
        out += std::string(tree.literal()->text()) + where(tree.literal()->span());
      }
    }
  }

  const syntax::SourceFile* file_;
  syntax::TokenStream tokens_;
};

// A snippet of outer attributes, parsed: what a field or an item carries.
class Attributes : public Source {
 public:
  explicit Attributes(std::string_view text) : Source(text) {
    auto parsed = syntax::parse_outer_attributes(tokens());
    if (!parsed) ADD_FAILURE() << "snippet is not attributes: " << parsed.error().message();
    if (parsed) attrs = std::move(parsed).value();
  }

  std::vector<syntax::Attribute> attrs;
};

}  // namespace morvane::test
