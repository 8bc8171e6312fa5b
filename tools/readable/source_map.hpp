// Files of source text and the source map that resolves spans into them, for the tool, the
// tests and the fuzz targets, which read Rust files. Outside the engine crate: inside rustc a
// span is the host's handle, never resolved here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.hpp"
#include "syntax/span.hpp"

namespace morvane::syntax {

// Where a span points: the file's name, the line and the column, both from 1, the column
// counted in Unicode characters.
struct Location {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  friend bool operator==(const Location&, const Location&) = default;
};

// One file of source text, as the source map keeps it: its name, its text without a leading
// byte-order mark and with CRLF turned into LF (as the compiler reads files), and where its
// lines start.
class SourceFile {
 public:
  SourceFile(std::string name, std::string text, std::uint32_t base);

  std::string_view name() const { return name_; }
  std::string_view text() const { return text_; }
  std::uint32_t base() const { return base_; }

  // The span of the byte at `offset` (0 <= offset <= text().size()).
  Span span_at(std::size_t offset) const {
    return Span::from_index(base_ + static_cast<std::uint32_t>(offset));
  }
  bool contains(Span span) const {
    const std::uint32_t at = span.position().index();
    return at >= base_ && at <= base_ + text_.size();
  }
  // Line and column of a byte offset of this file.
  Location locate(std::size_t offset) const;

 private:
  std::string name_;
  std::string text_;
  std::uint32_t base_;
  std::vector<std::uint32_t> line_starts_;
  // The characters before every `kBlock`-th byte, so a column costs at most two blocks of
  // counting however long its line is (a listing of a minified file stays linear).
  static constexpr std::size_t kBlock = 256;
  std::vector<std::uint32_t> block_chars_;
  std::uint32_t chars_before(std::size_t offset) const;
};

// The process-wide source map. Files are added, never removed; the files it returns live as
// long as the process.
class SourceMap {
 public:
  static SourceMap& global();

  // Adds a file and returns it. `text` is stored without a leading byte-order mark and with
  // CRLF turned into LF.
  const SourceFile& add(std::string name, std::string_view text);
  // The file that holds `span`, or none for the call site and for handles not made here.
  const SourceFile* file_of(Span span) const;
  std::optional<Location> locate(Span span) const;

 private:
  SourceMap() = default;
  // Each made with `new` and never freed, as the map itself is not: spans outlive statics.
  std::vector<const SourceFile*> files_;
  std::uint32_t next_base_ = 1;
};

// Lexes a file of the source map; every token's span is its position in the file.
LexResult lex_file(const SourceFile& file);

}  // namespace morvane::syntax
