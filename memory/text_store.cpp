#include "memory/text_store.hpp"

#include <algorithm>

namespace morvane::memory {

std::string_view TextStore::store(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > kChunkSize / 4) {
    big_.emplace_back(new char[text.size()]);
    std::copy(text.begin(), text.end(), big_.back().get());
    return {big_.back().get(), text.size()};
  }
  if (chunks_.empty() || chunk_used_ + text.size() > kChunkSize) {
    chunks_.emplace_back(new char[kChunkSize]);
    chunk_used_ = 0;
  }
  char* at = chunks_.back().get() + chunk_used_;
  std::copy(text.begin(), text.end(), at);
  chunk_used_ += text.size();
  return {at, text.size()};
}

}  // namespace morvane::memory
