// Reading and writing the bridge's wire format (see wire.hpp).
#include "wire.hpp"

#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "common/fatal.hpp"

namespace morvane::host {
namespace {

// The tags of the streams the engine reads and writes, from the list both sides share.
enum In : std::uint8_t {
#define MORVANE_IN_TAG(name, code) kIn##name = code,
#include "wire.def"
};
enum Out : std::uint8_t {
#define MORVANE_OUT_TAG(name, code) kOut##name = code,
#include "wire.def"
};
enum DelimiterCode : std::uint8_t {
#define MORVANE_DELIMITER(name, code) kDelimiter##name = code,
#include "wire.def"
};

// Must not return: `Reader::varint` ends in a call to it with no value to give back, and the other
// readers go on as if the check had passed.
[[noreturn]] void malformed(const char* what) {
  fatal(std::string("malformed bridge input: ") + what);
}

}  // namespace

std::uint8_t delimiter_code(syntax::Delimiter delimiter) {
  switch (delimiter) {
    case syntax::Delimiter::Parenthesis:
      return kDelimiterParenthesis;
    case syntax::Delimiter::Brace:
      return kDelimiterBrace;
    case syntax::Delimiter::Bracket:
      return kDelimiterBracket;
    case syntax::Delimiter::None:
      return kDelimiterNone;
  }
  return kDelimiterNone;
}

std::optional<syntax::Delimiter> delimiter_of(std::uint8_t code) {
  switch (code) {
    case kDelimiterParenthesis:
      return syntax::Delimiter::Parenthesis;
    case kDelimiterBrace:
      return syntax::Delimiter::Brace;
    case kDelimiterBracket:
      return syntax::Delimiter::Bracket;
    case kDelimiterNone:
      return syntax::Delimiter::None;
  }
  return std::nullopt;
}

namespace {

// A string literal that the compiler's `Literal::string` writes exactly so from the text
// between its quotes: nothing in it is escaped.
bool is_plain_string(std::string_view text) {
  // The size test comes first because a lone `"` is both front and back, and `size() - 2` would
  // wrap.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  for (char c : text.substr(1, text.size() - 2)) {
    // Where `char` is signed, bytes above 0x7f are negative and fall to the first test; where it
    // is unsigned, the second one catches them.
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}

// The fixed-size fields of one tree of an answer (a tag and at most two varints, or a tag, a
// varint and a byte), gathered so that each tree is one append to the answer.
class Fields {
 public:
  void u8(std::uint8_t value) { bytes_[size_++] = static_cast<char>(value); }
  void varint(std::uint64_t value) { size_ += encode_varint(value, bytes_.data() + size_); }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, 1 + 3 * 10> bytes_;
  std::size_t size_ = 0;
};

}  // namespace

std::size_t encode_varint(std::uint64_t value, char* out) {
  std::size_t size = 0;
  while (value >= 0x80) {
    out[size++] = static_cast<char>(value | 0x80);
    value >>= 7;
  }
  out[size++] = static_cast<char>(value);
  return size;
}

void Writer::varint(std::uint64_t value) {
  char bytes[kMaxVarint];
  out_.append(bytes, encode_varint(value, bytes));
}

void Writer::text(std::string_view value) {
  varint(value.size());
  out_.append(value);
}

bool Writer::copy(syntax::Span span, Sent leaf, std::uint64_t& code) const {
  std::uint32_t handle = span.index();
  code = std::uint64_t{handle} * 2;
  // A leaf that resolves at the mixed site is the engine's own, whatever its position: the
  // flag goes with the doubled handle, which no sent leaf has.
  if (handle == 0 || span.is_mixed_site() || !sent_ || handle >= sent_->size()) return false;
  const Sent& sent = (*sent_)[handle];
  if (sent.kind == Sent::kNothing) return false;
  if (sent.kind == leaf.kind && sent.flag == leaf.flag && sent.value == leaf.value) return true;
  code |= 1;
  return false;
}

void Writer::stream(const syntax::TokenStream& stream) {
  // Each frame is a stream being written and the index of its next tree.
  std::vector<std::pair<const syntax::TokenStream*, std::size_t>> stack;
  stack.emplace_back(&stream, 0);
  while (!stack.empty()) {
    auto& [current, index] = stack.back();
    if (index == current->size()) {
      u8(kOutEnd);
      stack.pop_back();
      continue;
    }
    const syntax::TokenTree& tree = (*current)[index++];
    std::uint64_t code = 0;
    Fields fields;
    std::string_view text_field;  // follows the fields, which end with its length
    switch (tree.kind()) {
      case syntax::TokenTree::Kind::Group: {
        const syntax::Group& group = *tree.group();
        fields.u8(static_cast<std::uint8_t>(kOutGroup + delimiter_code(group.delimiter())));
        fields.varint(std::uint64_t{group.span().index()} * 2);
        stack.emplace_back(&group.stream(), 0);  // invalidates `current`; not used below
        break;
      }
      case syntax::TokenTree::Kind::Ident: {
        const syntax::Ident& ident = *tree.ident();
        std::uint32_t symbol = ident.symbol().index();
        if (copy(ident.span(), {Sent::kIdent, ident.is_raw(), symbol}, code)) {
          fields.u8(kOutCopy);
          fields.varint(code >> 1);
          break;
        }
        auto [entry, added] = idents_.try_emplace(std::uint64_t{symbol} * 2 + ident.is_raw(),
                                                  static_cast<std::uint32_t>(idents_.size()));
        if (added) {
          fields.u8(ident.is_raw() ? kOutNewRawIdent : kOutNewIdent);
          fields.varint(code);
          text_field = ident.text();
          fields.varint(text_field.size());
        } else {
          fields.u8(kOutIdent);
          fields.varint(code);
          fields.varint(entry->second);
        }
        break;
      }
      case syntax::TokenTree::Kind::Punct: {
        const syntax::Punct& punct = *tree.punct();
        auto ch = static_cast<std::uint8_t>(punct.as_char());
        if (copy(punct.span(), {Sent::kPunct, punct.is_joint(), ch}, code)) {
          fields.u8(kOutCopy);
          fields.varint(code >> 1);
          break;
        }
        fields.u8(punct.is_joint() ? kOutJointPunct : kOutPunct);
        fields.varint(code);
        fields.u8(ch);
        break;
      }
      case syntax::TokenTree::Kind::Literal: {
        const syntax::Literal& literal = *tree.literal();
        if (copy(literal.span(), {Sent::kLiteral, 0, literal.symbol().index()}, code)) {
          fields.u8(kOutCopy);
          fields.varint(code >> 1);
          break;
        }
        std::string_view text_of = literal.text();
        if (!is_plain_string(text_of)) {
          fields.u8(kOutLiteral);
          fields.varint(code);
          text_field = text_of;
          fields.varint(text_field.size());
          break;
        }
        auto [entry, added] = strings_.try_emplace(literal.symbol().index(),
                                                   static_cast<std::uint32_t>(strings_.size()));
        if (added) {
          fields.u8(kOutString);
          fields.varint(code);
          text_field = text_of.substr(1, text_of.size() - 2);
          fields.varint(text_field.size());
        } else {
          fields.u8(kOutStringAgain);
          fields.varint(code);
          fields.varint(entry->second);
        }
        break;
      }
    }
    out_.append(fields.view());
    if (!text_field.empty()) out_.append(text_field);
  }
}

std::uint8_t Reader::u8() {
  if (pos_ >= in_.size()) malformed("unexpected end");
  return static_cast<std::uint8_t>(in_[pos_++]);
}

// Takes at most ten bytes, at shifts 0 to 63; 0xac, 0x02 gives 44 + (2 << 7) = 300. A tenth byte
// that still asks for more is fatal.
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

// The result is a view into the input buffer, valid only as long as that is. The size is compared
// with what remains, since adding a huge one to `pos_` could wrap.
std::string_view Reader::text() {
  std::uint64_t size = varint();
  if (size > in_.size() - pos_) malformed("text runs past the end");
  std::string_view value = in_.substr(pos_, size);
  pos_ += size;
  return value;
}

std::string_view Reader::fixed_text() {
  if (in_.size() - pos_ < 4) malformed("unexpected end");
  std::uint32_t size = 0;
  // Starts at the highest byte, so 05 01 00 00 reads as 261 on a host of either byte order.
  for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<std::uint8_t>(in_[pos_ + i]);
  pos_ += 4;
  if (size > in_.size() - pos_) malformed("text runs past the end");
  std::string_view value = in_.substr(pos_, size);
  pos_ += size;
  return value;
}

syntax::TokenStream Reader::stream() {
  // Handles before the base were explicit span fields or earlier streams: the Rust side hands
  // out at most three per byte it writes (after those of the exchanges this one continues),
  // which bounds the table a corrupt base could ask for.
  std::uint64_t base = varint();
  if (base == 0 || base > known_ + 3 * std::uint64_t{pos_} + 1) malformed("stream base handle");
  if (base < sent_.size()) malformed("stream base handle reused");
  sent_.resize(base);
  auto next = [&](Sent sent) {
    if (sent_.size() > std::numeric_limits<std::uint32_t>::max() - 3) malformed("too many handles");
    sent_.push_back(sent);
    return syntax::Span::from_index(static_cast<std::uint32_t>(sent_.size() - 1));
  };
  // A frame is a group being read: what it needs once its trees are complete. Every tree read
  // takes at least one byte, so the frames and trees stay within the buffer's size.
  struct Frame {
    std::vector<syntax::TokenTree> trees;
    syntax::Delimiter delimiter;
    syntax::Span span, open, close;
  };
  std::vector<Frame> stack;
  std::vector<syntax::TokenTree> trees;
  for (;;) {
    std::uint8_t tag = u8();
    switch (tag) {
      case kInEnd: {
        if (stack.empty()) return syntax::TokenStream(std::move(trees));
        Frame& top = stack.back();
        syntax::Group group(top.delimiter, syntax::TokenStream(std::move(trees)), top.span,
                            top.open, top.close);
        trees = std::move(top.trees);
        stack.pop_back();
        trees.emplace_back(std::move(group));
        break;
      }
      case kInGroup:
      case kInGroup + 1:
      case kInGroup + 2:
      case kInGroup + 3: {
        syntax::Span whole = next({Sent::kGroup, 0, 0});
        syntax::Span open = next({});
        syntax::Span close = next({});
        stack.push_back(Frame{std::move(trees), static_cast<syntax::Delimiter>(tag - kInGroup),
                              whole, open, close});
        trees = {};
        break;
      }
      case kInIdent: {
        std::string_view text = fixed_text();
        bool raw = text.size() > 2 && text.substr(0, 2) == "r#";
        if (raw) text.remove_prefix(2);
        if (text.empty()) malformed("empty identifier");
        syntax::Symbol symbol = syntax::Symbol::intern(text);
        syntax::Span at = next({Sent::kIdent, raw, symbol.index()});
        trees.emplace_back(syntax::Ident(symbol, at, raw));
        break;
      }
      case kInPunct:
      case kInJointPunct: {
        char ch = static_cast<char>(u8());
        bool joint = tag == kInJointPunct;
        syntax::Span at = next({Sent::kPunct, joint, static_cast<std::uint8_t>(ch)});
        trees.emplace_back(
            syntax::Punct(ch, joint ? syntax::Spacing::Joint : syntax::Spacing::Alone, at));
        break;
      }
      case kInLiteral: {
        std::string_view text = fixed_text();
        if (text.empty()) malformed("empty literal");
        syntax::Symbol symbol = syntax::Symbol::intern(text);
        syntax::Span at = next({Sent::kLiteral, 0, symbol.index()});
        trees.emplace_back(syntax::Literal::from_source(symbol, at));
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
