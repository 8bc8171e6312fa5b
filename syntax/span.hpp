// Source positions as 32-bit handles, and the source map that resolves them.
//
// A `Span` is one position, never a range: the host compiler cannot join two spans, so the span
// of anything longer than one token is the span of its first token. Index 0 is the call site,
// the place of the derive invocation. Every other index is a position in the global source
// space: each file added to the `SourceMap` owns the range [base, base + size] of it, and a
// span is base plus the byte offset of its token. Line and column are computed on demand by
// binary search over the file's line starts.
//
// Inside the host bridge, spans are opaque handles handed out by the Rust side; they never
// resolve through the source map, and the engine only copies and compares them.
//
// The top bit of the index says how the names of a token at the span resolve: clear, at the
// call site, as everything the user wrote; set, at the mixed site (as `macro_rules!` names
// resolve): local variables and labels are the macro's own, and cannot meet the user's, while
// every other name resolves at the call site. The position is that of the other 31 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::syntax {

class Span {
 public:
  // The flag of mixed-site resolution in an index; positions and handles stay below it.
  static constexpr std::uint32_t kMixedSite = 1u << 31;

  constexpr Span() = default;
  static constexpr Span call_site() { return Span(); }
  // At the call site, resolving local variables and labels at the macro's own site.
  static constexpr Span mixed_site() { return Span(kMixedSite); }
  static constexpr Span from_index(std::uint32_t index) { return Span(index); }

  constexpr std::uint32_t index() const { return index_; }
  // Whether the span is at the call site, however its names resolve.
  constexpr bool is_call_site() const { return position().index_ == 0; }
  constexpr bool is_mixed_site() const { return (index_ & kMixedSite) != 0; }
  // The same position, its names resolved at the mixed site.
  constexpr Span resolved_at_mixed_site() const { return Span(index_ | kMixedSite); }
  // The same position, its names resolved at the call site.
  constexpr Span position() const { return Span(index_ & ~kMixedSite); }

  friend constexpr bool operator==(Span, Span) = default;

 private:
  explicit constexpr Span(std::uint32_t index) : index_(index) {}
  std::uint32_t index_ = 0;
};

static_assert(sizeof(Span) == 4);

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

}  // namespace morvane::syntax
