// Storage of interned text (see symbol.hpp).
//
// The fixed table: chunks of text that never move, an index table in fixed-size blocks that
// never move, and a hash map from text to index, behind a lock. A derive's table: the same
// chunks and a vector and a map of its own, reached through a thread-local pointer without a
// lock, and dropped whole when its last scope closes.
//
// A derive table's symbol is its index with the top bit set and, below it, the table's tag:
// a number that changes from one table of the thread to the next, so that a symbol kept past
// its table (a fault of the code that kept it) is caught when read, even after a newer table
// has as many texts.
#include "syntax/symbol.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/fatal.hpp"
#include "memory/text_store.hpp"

namespace morvane::syntax {
namespace {

using memory::TextStore;

constexpr std::uint32_t kDeriveBit = std::uint32_t{1} << 31;
constexpr unsigned kTagShift = 23;
constexpr std::uint32_t kTagMask = 0xFF;
constexpr std::uint32_t kMaxDeriveTexts = std::uint32_t{1} << kTagShift;

constexpr std::size_t kBlockBits = 12;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
constexpr std::size_t kMaxBlocks = std::size_t{1} << (31 - kBlockBits);

using Block = std::array<std::string_view, kBlockSize>;

// The fixed table's blocks, set once as the table is made, so that `text()` reads a text
// without going through `fixed_table()` and its guard. Sound without a lock or an atomic: a
// fixed symbol other than the empty one or a keyword's (which `Symbol::keyword` makes at
// compile time, and `text()` answers from `kKeywords`) comes from `intern`, which made
// the table first, and a symbol reaches another thread only through whatever orders the two.
constinit Block* const* published_blocks = nullptr;

class FixedTable {
 public:
  FixedTable() {
    insert("");
    for (const Keyword& keyword : kKeywords) insert(keyword.text);
    published_blocks = blocks_;
  }

  std::uint32_t intern(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (auto it = map_.find(text); it != map_.end()) return it->second;
    return insert(text);
  }

  // The index and stored text of `text`, if the table has it.
  std::optional<std::pair<std::uint32_t, std::string_view>> find(std::string_view text) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(text);
    if (it == map_.end()) return std::nullopt;
    return std::pair{it->second, it->first};
  }

 private:
  std::uint32_t insert(std::string_view text) {
    if (count_ == kMaxBlocks * kBlockSize) fatal("the table of interned texts is full");
    std::string_view stored = store_.store(text);
    std::uint32_t index = count_++;
    auto& block = blocks_[index >> kBlockBits];
    if (!block) block = new Block();
    (*block)[index & (kBlockSize - 1)] = stored;
    map_.emplace(stored, index);
    return index;
  }

  std::mutex mutex_;
  std::unordered_map<std::string_view, std::uint32_t> map_;
  // Room for a pointer to every block there may ever be, so that a block never moves and a
  // text is read without the lock. From `calloc`, which takes so large a zeroed table straight
  // from fresh pages: the table costs memory only for the few blocks in use, instead of all of
  // it written with zeroes when the table starts. Never freed, like the table.
  Block** blocks_ = allocate_blocks();
  static Block** allocate_blocks() {
    void* table = std::calloc(kMaxBlocks, sizeof(Block*));
    if (!table) throw std::bad_alloc();
    return static_cast<Block**>(table);
  }
  std::uint32_t count_ = 0;
  TextStore store_;
};

FixedTable& fixed_table() {
  static FixedTable* instance = new FixedTable();  // never destroyed: symbols outlive statics
  return *instance;
}

// The texts one thread's derive interns that the fixed table lacks, and its look-ups of those
// the fixed table has, so that each text costs the fixed table's lock once a derive.
class DeriveTable {
 public:
  explicit DeriveTable(std::uint32_t tag) : tag_(tag) {}

  std::uint32_t intern(std::string_view text) {
    if (auto it = map_.find(text); it != map_.end()) return it->second;
    std::uint32_t index;
    std::string_view stored;
    if (auto fixed = fixed_table().find(text)) {
      std::tie(index, stored) = *fixed;
    } else {
      if (texts_.size() == kMaxDeriveTexts) fatal("a derive interned too many distinct texts");
      stored = store_.store(text);
      index = kDeriveBit | tag_ << kTagShift | static_cast<std::uint32_t>(texts_.size());
      texts_.push_back(stored);
    }
    map_.emplace(stored, index);
    return index;
  }

  bool holds(std::uint32_t index) const {
    return (index >> kTagShift & kTagMask) == tag_ &&
           (index & (kMaxDeriveTexts - 1)) < texts_.size();
  }
  std::string_view text(std::uint32_t index) const { return texts_[index & (kMaxDeriveTexts - 1)]; }
  std::size_t size() const { return texts_.size(); }

  std::uint32_t open = 0;  // scopes open on the thread

 private:
  std::uint32_t tag_;
  std::vector<std::string_view> texts_;
  std::unordered_map<std::string_view, std::uint32_t> map_;
  TextStore store_;
};

// The thread's derive table while a scope is open, the tag of its next one, and how many
// `Symbol::Fixed` guards are alive. Plain pointers and counts, constant initialized: nothing of the
// thread's outlives its last scope.
thread_local constinit DeriveTable* derive_table = nullptr;
thread_local constinit std::uint32_t next_tag = 0;
thread_local constinit unsigned fixed_guards = 0;

[[noreturn, gnu::noinline]] void stale_symbol() {
  fatal("a symbol was read after the derive that interned it ended, or on another thread");
}

}  // namespace

Symbol Symbol::intern(std::string_view text) {
  if (text.empty()) return Symbol();
  DeriveTable* table = derive_table;
  if (!table || fixed_guards != 0) return Symbol(fixed_table().intern(text));
  return Symbol(table->intern(text));
}

Symbol Symbol::intern_fixed(std::string_view text) {
  Fixed fixed;
  return intern(text);
}

std::string_view Symbol::text() const {
  if (index_ - 1 < std::size(kKeywords)) return kKeywords[index_ - 1].text;
  if (index_ == 0) return {};
  if (index_ & kDeriveBit) {
    const DeriveTable* table = derive_table;
    if (!table || !table->holds(index_)) stale_symbol();
    return table->text(index_);
  }
  return (*published_blocks[index_ >> kBlockBits])[index_ & (kBlockSize - 1)];
}

std::size_t Symbol::derive_table_size() { return derive_table ? derive_table->size() : 0; }

Symbol::Scope::Scope() {
  if (!derive_table) derive_table = new DeriveTable(next_tag++ & kTagMask);
  ++derive_table->open;
}

Symbol::Scope::~Scope() {
  if (--derive_table->open == 0) {
    delete derive_table;
    derive_table = nullptr;
  }
}

Symbol::Fixed::Fixed() { ++fixed_guards; }
Symbol::Fixed::~Fixed() { --fixed_guards; }

}  // namespace morvane::syntax
