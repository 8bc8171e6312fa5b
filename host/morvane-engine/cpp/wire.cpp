// Reading and writing the bridge's wire format (see wire.hpp).
#include "wire.hpp"

#include <limits>
#include <utility>
#include <vector>

#include "syntax/fatal.hpp"

namespace morvane::host {
namespace {

enum Tag : std::uint8_t {
  kGroup = 0,
  kIdent = 1,
  kRawIdent = 2,
  kPunct = 3,
  kJointPunct = 4,
  kLiteral = 5
};

[[noreturn]] void malformed(const char* what) {
  fatal(std::string("malformed bridge input: ") + what);
}

syntax::Delimiter delimiter_of(std::uint8_t code) {
  switch (code) {
    case 0:
      return syntax::Delimiter::Parenthesis;
    case 1:
      return syntax::Delimiter::Brace;
    case 2:
      return syntax::Delimiter::Bracket;
    case 3:
      return syntax::Delimiter::None;
  }
  malformed("delimiter");
}

std::uint8_t code_of(syntax::Delimiter delimiter) {
  switch (delimiter) {
    case syntax::Delimiter::Parenthesis:
      return 0;
    case syntax::Delimiter::Brace:
      return 1;
    case syntax::Delimiter::Bracket:
      return 2;
    case syntax::Delimiter::None:
      return 3;
  }
  return 3;
}

}  // namespace

void Writer::varint(std::uint64_t value) {
  while (value >= 0x80) {
    u8(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  u8(static_cast<std::uint8_t>(value));
}

void Writer::text(std::string_view value) {
  varint(value.size());
  out_.append(value);
}

void Writer::stream(const syntax::TokenStream& stream) {
  // Each frame is a stream being written and the index of its next tree.
  std::vector<std::pair<const syntax::TokenStream*, std::size_t>> stack;
  varint(stream.size());
  stack.emplace_back(&stream, 0);
  while (!stack.empty()) {
    auto& [current, index] = stack.back();
    if (index == current->size()) {
      stack.pop_back();
      continue;
    }
    const syntax::TokenTree& tree = (*current)[index++];
    switch (tree.kind()) {
      case syntax::TokenTree::Kind::Group: {
        const syntax::Group& group = *tree.group();
        u8(kGroup);
        u8(code_of(group.delimiter()));
        span(group.span());
        span(group.span_open());
        span(group.span_close());
        varint(group.stream().size());
        stack.emplace_back(&group.stream(), 0);  // invalidates `current`; not used below
        break;
      }
      case syntax::TokenTree::Kind::Ident: {
        const syntax::Ident& ident = *tree.ident();
        u8(ident.is_raw() ? kRawIdent : kIdent);
        span(ident.span());
        text(ident.text());
        break;
      }
      case syntax::TokenTree::Kind::Punct: {
        const syntax::Punct& punct = *tree.punct();
        u8(punct.is_joint() ? kJointPunct : kPunct);
        span(punct.span());
        u8(static_cast<std::uint8_t>(punct.as_char()));
        break;
      }
      case syntax::TokenTree::Kind::Literal: {
        const syntax::Literal& literal = *tree.literal();
        u8(kLiteral);
        span(literal.span());
        text(literal.text());
        break;
      }
    }
  }
}

std::uint8_t Reader::u8() {
  if (pos_ >= in_.size()) malformed("unexpected end");
  return static_cast<std::uint8_t>(in_[pos_++]);
}

std::uint64_t Reader::varint() {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    std::uint8_t byte = u8();
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return value;
  }
  malformed("integer too long");
}

std::uint32_t Reader::u32() {
  std::uint64_t value = varint();
  if (value > std::numeric_limits<std::uint32_t>::max()) malformed("32-bit value out of range");
  return static_cast<std::uint32_t>(value);
}

std::uint32_t Reader::count() {
  std::uint32_t n = u32();
  if (n > in_.size() - pos_) malformed("count exceeds the input");
  return n;
}

std::string_view Reader::text() {
  std::uint64_t size = varint();
  if (size > in_.size() - pos_) malformed("text runs past the end");
  std::string_view value = in_.substr(pos_, size);
  pos_ += size;
  return value;
}

syntax::TokenStream Reader::stream() {
  // A frame is a group being read: what it needs once its trees are complete.
  struct Frame {
    std::vector<syntax::TokenTree> trees;
    std::uint64_t remaining;
    syntax::Delimiter delimiter;
    syntax::Span span, open, close;
  };
  auto reserve = [&](std::vector<syntax::TokenTree>& trees, std::uint64_t n) {
    // Every tree takes at least two bytes, which bounds a count read from a corrupt buffer.
    if (n > (in_.size() - pos_) / 2 + 1) malformed("tree count exceeds the input");
    trees.reserve(n);
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{{}, varint(), syntax::Delimiter::None, {}, {}, {}});
  reserve(stack.back().trees, stack.back().remaining);
  for (;;) {
    Frame& top = stack.back();
    if (top.remaining == 0) {
      if (stack.size() == 1) return syntax::TokenStream(std::move(top.trees));
      syntax::Group group(top.delimiter, syntax::TokenStream(std::move(top.trees)), top.span,
                          top.open, top.close);
      stack.pop_back();
      stack.back().trees.emplace_back(std::move(group));
      continue;
    }
    --top.remaining;
    std::uint8_t tag = u8();
    switch (tag) {
      case kGroup: {
        syntax::Delimiter delimiter = delimiter_of(u8());
        syntax::Span whole = span(), open = span(), close = span();
        std::uint64_t n = varint();
        stack.push_back(Frame{{}, n, delimiter, whole, open, close});  // invalidates `top`
        reserve(stack.back().trees, n);
        break;
      }
      case kIdent:
      case kRawIdent: {
        syntax::Span at = span();
        top.trees.emplace_back(syntax::Ident(syntax::Symbol::intern(text()), at, tag == kRawIdent));
        break;
      }
      case kPunct:
      case kJointPunct: {
        syntax::Span at = span();
        char ch = static_cast<char>(u8());
        top.trees.emplace_back(syntax::Punct(
            ch, tag == kJointPunct ? syntax::Spacing::Joint : syntax::Spacing::Alone, at));
        break;
      }
      case kLiteral: {
        syntax::Span at = span();
        top.trees.emplace_back(syntax::Literal::from_source(text(), at));
        break;
      }
      default:
        malformed("token tag");
    }
  }
}

void Reader::finish() const {
  if (pos_ != in_.size()) malformed("trailing bytes");
}

}  // namespace morvane::host
