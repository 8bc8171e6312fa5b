/*
 * Turns byte positions in source text into file, line and column. Adding a file normalizes its
 * text, gives it a range of span indices that no other file shares, and builds its line and
 * character tables once. A lookup then runs the other way: the span's index picks the file, and
 * its distance from the file's base is the byte offset to locate.
 */
#include "tools/readable/source_map.hpp"

#include <algorithm>

#include "common/fatal.hpp"

namespace morvane::syntax {
namespace {

// The text of a file as the compiler reads it: without a leading byte-order mark, which is no
// character of the file (a token right after it is at column 1), and with CRLF turned into LF.
std::string normalize_source(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Counts the characters of UTF-8 text: every byte that does not continue a sequence.
std::uint32_t count_chars(std::string_view text) {
  std::uint32_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

SourceFile::SourceFile(std::string name, std::string text, std::uint32_t base)
    : name_(std::move(name)), text_(std::move(text)), base_(base) {
  line_starts_.push_back(0);
  for (std::size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == '\n') line_starts_.push_back(static_cast<std::uint32_t>(i + 1));
  block_chars_.reserve(text_.size() / kBlock + 1);
  std::uint32_t chars = 0;
  for (std::size_t i = 0; i < text_.size(); i += kBlock) {
    block_chars_.push_back(chars);
    // A character split across two blocks is counted once, in the block that holds its first byte.
    chars += count_chars(std::string_view(text_).substr(i, kBlock));
  }
  // The closing total serves offsets at the very end: with 512 bytes, offset 512 falls in block 2,
  // which the loop never reaches.
  block_chars_.push_back(chars);
}

std::uint32_t SourceFile::chars_before(std::size_t offset) const {
  std::size_t block = offset / kBlock;
  return block_chars_[block] +
         count_chars(std::string_view(text_).substr(block * kBlock, offset - block * kBlock));
}

Location SourceFile::locate(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  std::size_t line = static_cast<std::size_t>(it - line_starts_.begin());  // from 1
  std::size_t start = line_starts_[line - 1];
  return {name_, static_cast<std::uint32_t>(line), chars_before(offset) - chars_before(start) + 1};
}

SourceMap& SourceMap::global() {
  static SourceMap* map = new SourceMap();  // never destroyed: spans outlive statics
  return *map;
}

const SourceFile& SourceMap::add(std::string name, std::string_view text) {
  std::string normalized = normalize_source(text);
  if (normalized.size() >= Span::kMixedSite - next_base_) fatal("source map is full");
  auto base = next_base_;
  // The extra index is the end-of-file position, which `contains` accepts: 5 bytes at base 1 take
  // 1 to 6, and the next file starts at 7.
  next_base_ += static_cast<std::uint32_t>(normalized.size()) + 1;
  files_.push_back(new SourceFile(std::move(name), std::move(normalized), base));
  return *files_.back();
}

const SourceFile* SourceMap::file_of(Span span) const {
  if (span.is_call_site()) return nullptr;
  // Bases grow with each `add`, so `files_` is already sorted for this search.
  auto it =
      std::upper_bound(files_.begin(), files_.end(), span.position().index(),
                       [](std::uint32_t index, const auto& file) { return index < file->base(); });
  if (it == files_.begin()) return nullptr;
  const SourceFile* file = *std::prev(it);
  return file->contains(span) ? file : nullptr;
}

std::optional<Location> SourceMap::locate(Span span) const {
  const SourceFile* file = file_of(span);
  if (!file) return std::nullopt;
  return file->locate(span.position().index() - file->base());
}

LexResult lex_file(const SourceFile& file) { return lex_at(file.text(), file.base()); }

}  // namespace morvane::syntax
