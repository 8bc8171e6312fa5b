// Storage of interned text: chunks of text that never move, an index table in fixed-size
// blocks that never move, and a hash map from text to index for interning.
#include "syntax/symbol.hpp"

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvane::syntax {
namespace {

constexpr std::size_t kBlockBits = 12;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kBlockBits);

class Interner {
 public:
  Interner() {
    insert("");
    for (std::string_view word : kReservedWords) insert(word);
  }

  std::uint32_t intern(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (auto it = map_.find(text); it != map_.end()) return it->second;
    return insert(text);
  }

  std::string_view text(std::uint32_t index) const {
    return (*blocks_[index >> kBlockBits])[index & (kBlockSize - 1)];
  }

 private:
  std::uint32_t insert(std::string_view text) {
    std::string_view stored = store(text);
    std::uint32_t index = count_++;
    auto& block = blocks_[index >> kBlockBits];
    if (!block) block = new Block();
    (*block)[index & (kBlockSize - 1)] = stored;
    map_.emplace(stored, index);
    return index;
  }

  std::string_view store(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > kChunkSize / 4) {
      big_.push_back(std::make_unique<char[]>(text.size()));
      std::copy(text.begin(), text.end(), big_.back().get());
      return {big_.back().get(), text.size()};
    }
    if (chunk_used_ + text.size() > kChunkSize || chunks_.empty()) {
      chunks_.push_back(std::make_unique<char[]>(kChunkSize));
      chunk_used_ = 0;
    }
    char* at = chunks_.back().get() + chunk_used_;
    std::copy(text.begin(), text.end(), at);
    chunk_used_ += text.size();
    return {at, text.size()};
  }

  static constexpr std::size_t kChunkSize = 64 * 1024;

  std::mutex mutex_;
  std::unordered_map<std::string_view, std::uint32_t> map_;
  using Block = std::array<std::string_view, kBlockSize>;
  // Room for a pointer to every block there may ever be, so that a block never moves and a
  // text is read without the lock. From `calloc`, which takes so large a zeroed table straight
  // from fresh pages: the table costs memory only for the few blocks in use, instead of 8 MiB
  // written with zeroes when the interner starts. Never freed, like the interner.
  Block** blocks_ = allocate_table();
  static Block** allocate_table() {
    void* table = std::calloc(kMaxBlocks, sizeof(Block*));
    if (!table) throw std::bad_alloc();
    return static_cast<Block**>(table);
  }
  std::uint32_t count_ = 0;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<std::unique_ptr<char[]>> big_;
  std::size_t chunk_used_ = 0;
};

Interner& interner() {
  static Interner* instance = new Interner();  // never destroyed: symbols outlive statics
  return *instance;
}

// The texts this thread interned last, one per slot by a hash of their bytes: a text met again
// (a keyword, a common type or field name, a message) is answered without the lock and the
// shared map. An entry never goes stale: it points at the interner's own copy, which never moves
// or dies, and an index never changes. Trivially destructible and constant-initialized, so a
// thread reaches it without a guard.
struct RecentTexts {
  static constexpr std::size_t kSlots = 256;
  std::array<std::string_view, kSlots> text{};
  std::array<std::uint32_t, kSlots> index{};
};
thread_local constinit RecentTexts recent;

std::size_t recent_slot(std::string_view text) {
  // FNV-1a: a few instructions a byte, and enough to spread names over the slots.
  std::uint32_t hash = 2166136261u;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return (hash ^ (hash >> 16)) % RecentTexts::kSlots;
}

}  // namespace

Symbol Symbol::intern(std::string_view text) {
  // An empty slot holds the empty text, which never comes this far.
  if (text.empty()) return Symbol();
  const std::size_t slot = recent_slot(text);
  if (recent.text[slot] == text) return Symbol(recent.index[slot]);
  Interner& table = interner();
  const std::uint32_t index = table.intern(text);
  recent.text[slot] = table.text(index);
  recent.index[slot] = index;
  return Symbol(index);
}

std::string_view Symbol::text() const {
  if (index_ == 0) return {};
  return interner().text(index_);
}

}  // namespace morvane::syntax
