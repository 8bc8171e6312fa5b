// Copies of texts kept in chunks that never move, so a copy's view stays valid as long as the
// store: how the interner keeps its texts.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace morvane::memory {

// Chunks are left uninitialised (`new char[]`, not `make_unique`, which zeroes them): each
// derive's table of interned texts starts one, and writing a chunk of zeroes each time cost
// more than the rest of its interning.
class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore();

  // A copy of `text`, valid as long as the store.
  std::string_view store(std::string_view text);

 private:
  static constexpr std::size_t kChunkSize = 64 * 1024;
  // Each from `new char[]`, freed with the store.
  std::vector<char*> chunks_;
  // Texts longer than a quarter chunk, each in a block of its own.
  std::vector<char*> big_;
  std::size_t chunk_used_ = 0;
};

}  // namespace morvane::memory
