// The wire format between the Rust host crates and the engine: a byte buffer of fields. Its
// codes (the tags below, result tags, levels, meta item kinds, value types) are listed once, in
// wire.def, which build.rs turns into the Rust side's constants.
//
// Fields are unsigned LEB128 integers (`varint`), raw bytes, length-prefixed text (a varint
// length, then the bytes), span handles and token streams. Both sides keep the order of fields
// fixed per operation, so nothing names them.
//
// Span handles are indices into the Rust side's table of the compiler's spans for one
// exchange; 0 is the call site. The Rust side hands them out: an explicit span field is a
// varint handle, and the tokens of a stream it sends take consecutive handles from the base
// its header names, so no token carries one.
//
// A stream sent to the engine is its base handle and its trees, each a tag byte:
//
//   0       end of the current group (or of the stream)
//   1-4     a group opens (1 paren, 2 brace, 3 bracket, 4 none); takes three handles: the
//           group's span, its open and its close delimiter's
//   5       ident: text as the compiler prints it (u32 length, little-endian, then the bytes;
//           `r#` first for a raw one)
//   6, 7    punct alone, joint: its char byte
//   8       literal: text exactly as written (u32 length, little-endian, then the bytes)
//
// A leaf takes one handle. The lengths are fixed-width so that the Rust side, which a user's
// build compiles unoptimised, writes the text where it lands and its length afterwards.
//
// A stream the engine answers with is a sequence of trees, each a tag byte:
//
//   0       end of the current group (or of the stream)
//   1-4     a group opens (delimiter as above); span
//   5       copy: the leaf with that handle, exactly as it came in (a varint handle)
//   6       ident: span, index into the answer's table of identifiers
//   7, 8    new ident, new raw ident: span, text; adds it to that table
//   9, 10   punct alone, joint: span, char byte
//   11      string literal of plain ASCII (no `"`, `\` or control characters): span, the text
//           between the quotes; adds it to the answer's table of strings
//   12      any other literal: span, text
//   13      string literal again: span, index into the answer's table of strings
//
// A span here is a varint: 0 the call site, 2h a handle's span as it is, 2h+1 its position
// with the call site's name resolution. A leaf the engine writes itself at the span of one of
// the leaves or groups it was sent takes the second form, so the names it writes resolve as
// if written at the call site even when the user's tokens come from another macro; a leaf
// that equals the input leaf of its handle is sent as a copy of that leaf.
//
// Streams are read and written with explicit stacks, so nesting depth never grows the native
// stack, and what a reader allocates is bounded by the bytes it has read. A buffer that does
// not follow the format is a programming error of the bridge: `fatal`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "syntax/span.hpp"
#include "syntax/token.hpp"

namespace morvane::host {

// The codes of results, levels and meta item kinds, from the list both sides
// share (wire.def).
enum ResultTag : std::uint8_t {
#define MORVANE_RESULT_TAG(name, code) k##name = code,
#include "wire.def"
};
enum class WireLevel : std::uint8_t {
#define MORVANE_LEVEL(name, code) name = code,
#include "wire.def"
};
enum class MetaKind : std::uint8_t {
#define MORVANE_META_KIND(name, code) name = code,
#include "wire.def"
};

// A delimiter's code, and the delimiter of a code (none for a code that names none).
std::uint8_t delimiter_code(syntax::Delimiter delimiter);
std::optional<syntax::Delimiter> delimiter_of(std::uint8_t code);

// The most bytes a varint takes, and its encoding into `out`: the bytes written.
inline constexpr std::size_t kMaxVarint = 10;
std::size_t encode_varint(std::uint64_t value, char* out);

// What the engine was sent at one handle, for telling copies from its own leaves.
struct Sent {
  enum Kind : std::uint8_t { kNothing, kGroup, kIdent, kPunct, kLiteral };
  Kind kind = kNothing;
  std::uint8_t flag = 0;    // raw ident, joint punct
  std::uint32_t value = 0;  // symbol index, punct char
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  std::uint8_t u8();
  std::uint64_t varint();
  std::uint32_t u32();
  // A count of things that follow, each at least one byte: a count past the end of the input
  // is malformed (and must not size an allocation).
  std::uint32_t count();
  std::string_view text();
  syntax::Span span() { return syntax::Span::from_index(u32()); }
  syntax::TokenStream stream();

  bool at_end() const { return pos_ == in_.size(); }
  // Fails unless every byte was read: trailing bytes mean the two sides disagree on a layout.
  void finish() const;

  // The leaves and groups of the streams read so far, by handle.
  const std::vector<Sent>& sent() const { return sent_; }
  // An exchange that continues earlier ones (a derive generator's calls, which share one
  // table of handles on the Rust side): `sent` is what they were sent, so this buffer's streams
  // take the handles after it and its answers copy every leaf of any of them. `take_sent` hands
  // the table on to the next one.
  void resume(std::vector<Sent> sent) {
    sent_ = std::move(sent);
    known_ = sent_.size();
  }
  std::vector<Sent> take_sent() {
    known_ = 0;
    return std::exchange(sent_, {});
  }

 private:
  std::string_view fixed_text();

  std::string_view in_;
  std::size_t pos_ = 0;
  std::vector<Sent> sent_;
  // Handles of earlier exchanges (`resume`).
  std::size_t known_ = 0;
};

class Writer {
 public:
  Writer() = default;
  // A writer whose streams answer `in`: leaves equal to what was sent go back as copies.
  explicit Writer(const Reader& in) : sent_(&in.sent()) {}

  void u8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
  void varint(std::uint64_t value);
  void text(std::string_view value);
  void span(syntax::Span span) { varint(span.index()); }
  void stream(const syntax::TokenStream& stream);

  std::string& buffer() { return out_; }

 private:
  // Whether `leaf` is what was sent at its span's handle, to be written as a copy of it;
  // sets `code` to the span field it is written with otherwise (twice the handle either way,
  // plus one for a position resolved at the call site).
  bool copy(syntax::Span span, Sent leaf, std::uint64_t& code) const;

  std::string out_;
  const std::vector<Sent>* sent_ = nullptr;
  // The answer's identifiers so far, by symbol and rawness, as the index the Rust side gives.
  std::unordered_map<std::uint64_t, std::uint32_t> idents_;
  // The answer's plain strings so far, by the literal's symbol, as the index the Rust side
  // gives: a derive repeats its messages and names, and the Rust side escapes each text once.
  // (Keyed like `idents_`, so both tables are one map type.)
  std::unordered_map<std::uint64_t, std::uint32_t> strings_;
};

}  // namespace morvane::host
