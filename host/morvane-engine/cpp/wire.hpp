// The wire format between the Rust host crates and the engine: a byte buffer of fields.
//
// Fields are unsigned LEB128 integers (`varint`), raw bytes, length-prefixed text, span
// handles (a varint; 0 is the call site) and token streams. A stream is its tree count and its
// trees; a tree is a tag byte and its fields:
//
//   group      0  delimiter (0 paren, 1 brace, 2 bracket, 3 none)  span open close  stream
//   ident      1  span text          raw ident  2  span text (without `r#`)
//   punct      3  span char (alone)  joint      4  span char
//   literal    5  span text (exactly as written, suffix included)
//
// Both sides keep the order of fields fixed per operation, so nothing names them. Span handles
// are opaque to the engine: the Rust side hands them out and maps them back. Streams are read
// and written with explicit stacks, so nesting depth never grows the native stack. A buffer
// that does not follow the format is a programming error of the bridge: `fatal`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/span.hpp"
#include "syntax/token.hpp"

namespace morvane::host {

class Writer {
 public:
  void u8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
  void varint(std::uint64_t value);
  void text(std::string_view value);
  void span(syntax::Span span) { varint(span.index()); }
  void stream(const syntax::TokenStream& stream);

  std::string& buffer() { return out_; }

 private:
  std::string out_;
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

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace morvane::host
