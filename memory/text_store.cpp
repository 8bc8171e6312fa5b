/*
 * Packs small texts end to end in the newest chunk and gives larger ones a block of their own;
 * growing either list moves only pointers, never the texts.
 */
#include "memory/text_store.hpp"

#include <algorithm>

namespace morvane::memory {

TextStore::~TextStore() {
  for (char* chunk : chunks_) delete[] chunk;
  for (char* block : big_) delete[] block;
}

std::string_view TextStore::store(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > kChunkSize / 4) {
    big_.reserve(big_.size() + 1);  // so that the block below cannot leak
    big_.push_back(new char[text.size()]);
    std::copy(text.begin(), text.end(), big_.back());
    return {big_.back(), text.size()};
  }
  // The old chunk's tail is abandoned, always less than the text that did not fit.
  if (chunks_.empty() || chunk_used_ + text.size() > kChunkSize) {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(new char[kChunkSize]);
    chunk_used_ = 0;
  }
  char* at = chunks_.back() + chunk_used_;
  std::copy(text.begin(), text.end(), at);
  chunk_used_ += text.size();
  return {at, text.size()};
}

}  // namespace morvane::memory
