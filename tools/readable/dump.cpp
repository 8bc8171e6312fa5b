// The `morvane lex` listing, walked without recursion.
#include "tools/readable/dump.hpp"

#include <ostream>
#include <vector>

#include "tools/readable/source_map.hpp"

namespace morvane::syntax {
namespace {

const char* listing_open(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return "(";
    case Delimiter::Brace:
      return "{";
    case Delimiter::Bracket:
      return "[";
    case Delimiter::None:
      return "∅";
  }
  return "?";
}

const char* listing_close(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return ")";
    case Delimiter::Brace:
      return "}";
    case Delimiter::Bracket:
      return "]";
    case Delimiter::None:
      return "∅";
  }
  return "?";
}

}  // namespace

std::string default_position(Span span) {
  // Tested before the lookup, so these spans get a name and never reach the source map.
  if (span.is_call_site()) return span.is_mixed_site() ? "mixed_site" : "call_site";
  auto loc = SourceMap::global().locate(span);
  if (!loc) return "?";
  std::string text = std::to_string(loc->line) + ":" + std::to_string(loc->column);
  // A span found in the map keeps its position and gains the suffix, as in `3:7@mixed_site`.
  if (span.is_mixed_site()) text += "@mixed_site";
  return text;
}

namespace {

// Writes the listing to `out`; with `sink`, hands it over there whenever it has grown past a
// block, so that the text is never held whole.
void dump_into(std::string& out, std::ostream* sink, const TokenStream& tokens,
               const PositionFormat& position) {
  constexpr std::size_t kBlock = 64 * 1024;
  // One open stream: `at` is the next token to list, and `group` supplies the close line once `at`
  // reaches `end`. The pointers refer into the caller's tokens, which have to stay alive and
  // unchanged during the walk.
  struct Level {
    const TokenTree* at;
    const TokenTree* end;
    const Group* group;  // null at the top level
  };
  std::vector<Level> stack{{tokens.begin(), tokens.end(), nullptr}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.at == level.end) {
      if (level.group) {
        out += position(level.group->span_close());
        out += " close ";
        out += listing_close(level.group->delimiter());
        out += '\n';
      }
      stack.pop_back();
      continue;
    }
    // Advanced before any push, so the parent resumes after this group once its level is back on
    // top. A push may reallocate the stack and leave `level` dangling, so it is not used after
    // one.
    const TokenTree& tree = *level.at++;
    out += position(tree.is_group() ? tree.group()->span_open() : tree.span());
    switch (tree.kind()) {
      case TokenTree::Kind::Ident:
        out += " ident ";
        out += tree.ident()->to_string();
        break;
      case TokenTree::Kind::Punct:
        out += " punct ";
        out += tree.punct()->as_char();
        out += tree.punct()->is_joint() ? " joint" : " alone";
        break;
      case TokenTree::Kind::Literal:
        out += " literal ";
        out += tree.literal()->text();
        break;
      case TokenTree::Kind::Group: {
        const Group* group = tree.group();
        out += " open ";
        out += listing_open(group->delimiter());
        out += '\n';
        // For `(a)`, the open line is written above, the next pass lists `a` from this new level,
        // and the pass after that finds the level exhausted and writes the close line. An empty
        // group goes straight to its close line.
        stack.push_back({group->stream().begin(), group->stream().end(), group});
        // Continues the outer loop, as the open line already has its newline.
        continue;
      }
    }
    out += '\n';
    if (sink && out.size() >= kBlock) {
      sink->write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
  }
  // What has gathered since the last block goes out here; without a sink the whole text stays in
  // `out` for the caller.
  if (sink) sink->write(out.data(), static_cast<std::streamsize>(out.size()));
}

}  // namespace

std::string dump(const TokenStream& tokens, const PositionFormat& position) {
  std::string out;
  dump_into(out, nullptr, tokens, position);
  return out;
}

void dump(std::ostream& out, const TokenStream& tokens, const PositionFormat& position) {
  std::string block;
  dump_into(block, &out, tokens, position);
}

}  // namespace morvane::syntax
