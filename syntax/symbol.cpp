// Storage of interned text: chunks of text that never move, an index table in fixed-size
// blocks that never move, and a hash map from text to index for interning, behind a lock. In
// front of the map, each thread remembers the texts it interned last (96 KiB a thread), which
// answers nearly every look-up of a derive without the lock.
#include "syntax/symbol.hpp"

#include <array>
#include <cstdlib>
#include <cstring>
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

using Block = std::array<std::string_view, kBlockSize>;

// The interner's table of blocks, set once as the interner is made, so that `text()` reads a
// text without going through `interner()` and its guard: `text()` is asked of every identifier
// and literal a derive hands back. Sound without a lock or an atomic: a symbol other than the
// empty one or a reserved word's (which `Symbol::reserved` makes at compile time, and `text()`
// answers from `kReservedWords`) comes from `intern`, which made the interner first, and a
// symbol reaches another thread only through whatever orders the two threads.
constinit Block* const* published_blocks = nullptr;

class Interner {
 public:
  Interner() {
    insert("");
    for (std::string_view word : kReservedWords) insert(word);
    published_blocks = blocks_;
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

// A text's key in the per-thread memory below: its length and two words of its bytes, read
// with a few overlapping loads whatever the length. For a text of at most 16 bytes the words
// hold every byte, so equal keys are equal texts and a hit needs no byte compare: the texts a
// derive interns again and again (field names, their literals, keywords) are that short. A
// longer text is keyed by its first and last 8 bytes and compared in full on a hit.
struct TextKey {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::size_t size = 0;
};

template <class Word>
Word read_word(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// `text` is not empty.
TextKey key_of(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n >= 8) return {read_word<std::uint64_t>(p), read_word<std::uint64_t>(p + n - 8), n};
  if (n >= 4) return {read_word<std::uint32_t>(p), read_word<std::uint32_t>(p + n - 4), n};
  // Bytes 0, n/2 and n-1 are all the bytes of a text of one to three.
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  return {byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16), 0, n};
}

// The texts this thread interned last, one per slot by a hash of their key: a text met again (a
// keyword, a common type or field name, a message) is answered without the lock and the shared
// map. An entry never goes stale: an index never changes, nor the text it stands for. 4096
// slots of 24 bytes, so that the names and literals of a derive of a thousand fields still
// find theirs; trivially destructible and constant-initialized, so a thread reaches it without
// a guard. An empty slot has size 0, which no text looked up has.
struct RecentTexts {
  static constexpr unsigned kSlotBits = 12;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  struct Entry {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    // Only its low 32 bits: for a text of at most 16 bytes that is the whole size, and a longer
    // text is compared in full.
    std::uint32_t size = 0;
    std::uint32_t index = 0;
  };
  std::array<Entry, kSlots> entries{};
};
thread_local constinit RecentTexts recent;

std::size_t recent_slot(const TextKey& key) {
  // Multiplying carries every bit of a word into its top bits, which pick the slot.
  const std::uint64_t mixed =
      (((key.head ^ key.size) * 0x9E3779B97F4A7C15u) ^ key.tail) * 0xC2B2AE3D27D4EB4Fu;
  return static_cast<std::size_t>(mixed >> (64 - RecentTexts::kSlotBits));
}

bool same_key(const RecentTexts::Entry& entry, const TextKey& key) {
  return entry.size == static_cast<std::uint32_t>(key.size) && entry.head == key.head &&
         entry.tail == key.tail;
}

// Every look-up but the hit on a short text: a longer text's hit, confirmed by its bytes, or a
// miss, interned in the shared table and remembered in `entry`. Out of line, so that the short
// hit, the common case, saves no register for a call; for the same reason it works the key out
// again rather than take the caller's (measured: passing it costs the hit more than this).
[[gnu::noinline]] std::uint32_t intern_rest(std::string_view text, RecentTexts::Entry& entry) {
  const TextKey key = key_of(text);
  Interner& table = interner();
  if (same_key(entry, key) && table.text(entry.index) == text) return entry.index;
  const std::uint32_t index = table.intern(text);
  entry = {key.head, key.tail, static_cast<std::uint32_t>(key.size), index};
  return index;
}

}  // namespace

Symbol Symbol::intern(std::string_view text) {
  if (text.empty()) return Symbol();
  const TextKey key = key_of(text);
  RecentTexts::Entry& entry = recent.entries[recent_slot(key)];
  if (key.size <= 16 && same_key(entry, key)) return Symbol(entry.index);
  return Symbol(intern_rest(text, entry));
}

std::string_view Symbol::text() const {
  if (is_reserved_word()) return kReservedWords[index_ - 1];
  if (index_ == 0) return {};
  return (*published_blocks[index_ >> kBlockBits])[index_ & (kBlockSize - 1)];
}

}  // namespace morvane::syntax
