#include "syntax/token.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <type_traits>
#include <vector>

#include "common/fatal.hpp"
#include "syntax/unicode/unicode.hpp"

namespace morvane::syntax {

// --- TokenStream ---------------------------------------------------------------------------

// A stream's count and trees share one allocation: a derive builds thousands of small groups,
// and a separate control block would double the allocations.
struct alignas(TokenTree) TokenStream::Storage {
  explicit Storage(std::uint32_t capacity) : capacity(capacity) {}

  // How many streams and groups hold the trees.
  std::atomic<std::uint32_t> refs{1};
  std::uint32_t size = 0;
  union {
    std::uint32_t capacity;
    // Once no stream holds the trees: the next storage waiting to be given back (see
    // `release`), so that the storages of a dying tree are their own work list.
    Storage* next_dying;
  };

  TokenTree* trees() { return std::launder(reinterpret_cast<TokenTree*>(this + 1)); }

  // Room for `capacity` trees, none written yet.
  static Storage* make(std::size_t capacity) {
    if (capacity > UINT32_MAX) fatal("a token stream of more than 2^32 trees");
    return new (::operator new(sizeof(Storage) + capacity * sizeof(TokenTree)))
        Storage(static_cast<std::uint32_t>(capacity));
  }
  // Gives back the memory of a storage whose trees hold nothing (see `release`).
  static void free(Storage* storage) {
    storage->~Storage();
    ::operator delete(storage);
  }
  bool shared() const { return refs.load(std::memory_order_acquire) != 1; }
};

std::size_t TokenStream::size() const { return storage_ ? storage_->size : 0; }
const TokenTree* TokenStream::begin() const { return storage_ ? storage_->trees() : nullptr; }

TokenStream::TokenStream(std::initializer_list<TokenTree> trees) {
  if (trees.size() == 0) return;
  storage_ = Storage::make(trees.size());
  for (const TokenTree& tree : trees) new (storage_->trees() + storage_->size++) TokenTree(tree);
}

TokenStream::TokenStream(std::vector<TokenTree> trees) : TokenStream() {
  if (trees.empty()) return;
  storage_ = Storage::make(trees.size());
  for (TokenTree& tree : trees)
    new (storage_->trees() + storage_->size++) TokenTree(std::move(tree));
}

TokenStream TokenStream::take_tail(std::vector<TokenTree>& trees, std::size_t first) {
  TokenStream out;
  if (first < trees.size()) {
    out.storage_ = Storage::make(trees.size() - first);
    for (std::size_t i = first; i < trees.size(); ++i)
      new (out.storage_->trees() + out.storage_->size++) TokenTree(std::move(trees[i]));
    trees.erase(trees.begin() + static_cast<std::ptrdiff_t>(first), trees.end());
  }
  return out;
}

TokenStream::TokenStream(const TokenStream& other) noexcept : storage_(other.storage_) {
  if (storage_) storage_->refs.fetch_add(1, std::memory_order_relaxed);
}

TokenStream& TokenStream::operator=(const TokenStream& other) noexcept {
  if (other.storage_) other.storage_->refs.fetch_add(1, std::memory_order_relaxed);
  Storage* old = std::exchange(storage_, other.storage_);
  if (old) release(old);
  return *this;
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    Storage* old = std::exchange(storage_, std::exchange(other.storage_, nullptr));
    if (old) release(old);
  }
  return *this;
}

// The trees of a dying storage hold nothing to free once their group streams are taken out:
// identifiers, punctuation and literals are plain values, and a group whose stream is taken
// holds a null stream. So a dying storage is given back without a destructor per tree.
static_assert(std::is_trivially_destructible_v<Ident> && std::is_trivially_destructible_v<Punct> &&
              std::is_trivially_destructible_v<Literal> && std::is_trivially_destructible_v<Span>);

// Every nested stream that the dying trees are the last owner of is taken out onto a work list
// before its parent dies, so no destructor recurses into a group, however deep the nesting.
// The list is linked through the dying storages themselves, whose counts and capacities no one
// reads any more: a release never allocates, so it cannot fail however little memory is left
// (it runs in destructors, and while an out-of-memory error unwinds).
void TokenStream::release(Storage* storage) noexcept {
  const auto last_owner = [](Storage* s) {
    return s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
  };
  if (!last_owner(storage)) return;
  storage->next_dying = nullptr;
  Storage* pending = storage;
  while (pending) {
    storage = pending;
    pending = storage->next_dying;
    TokenTree* trees = storage->trees();
    for (std::uint32_t i = 0; i < storage->size; ++i) {
      Group* group = trees[i].group();
      if (!group) continue;
      Storage* inner = std::exchange(group->stream_mut().storage_, nullptr);
      if (!inner || !last_owner(inner)) continue;
      inner->next_dying = pending;
      pending = inner;
    }
    Storage::free(storage);
  }
}

void TokenStream::own_with_capacity(std::size_t capacity) {
  Storage* fresh = Storage::make(capacity);
  if (Storage* old = storage_) {
    const std::uint32_t n = old->size;
    TokenTree* from = old->trees();
    TokenTree* to = fresh->trees();
    if (!old->shared()) {
      // The last owner moves its trees over: every moved-from tree holds nothing (see above).
      for (std::uint32_t i = 0; i < n; ++i) new (to + i) TokenTree(std::move(from[i]));
      Storage::free(old);
    } else {
      // A shared stream copies its trees (copy on write).
      for (std::uint32_t i = 0; i < n; ++i) new (to + i) TokenTree(from[i]);
      release(old);
    }
    fresh->size = n;
  }
  storage_ = fresh;
}

void TokenStream::make_room(std::size_t extra) {
  const std::size_t need = size() + extra;
  if (storage_ && !storage_->shared() && storage_->capacity >= need) return;
  const std::size_t capacity = storage_ ? storage_->capacity : 0;
  // Streams built tree by tree (a node's `to_tokens`) rarely stay at one tree; starting at four
  // saves the first two regrowths.
  own_with_capacity(std::max({need, 2 * capacity, std::size_t{4}}));
}

void TokenStream::reserve(std::size_t n) {
  if (n > (storage_ ? storage_->capacity : 0)) make_room(n - size());
}

void TokenStream::push_back(const TokenTree& tree) {
  // A copy first: the tree may be one of this stream's own, which a new storage moves.
  TokenTree copy(tree);
  push_back(std::move(copy));
}

void TokenStream::push_back(TokenTree&& tree) {
  make_room(1);
  new (storage_->trees() + storage_->size) TokenTree(std::move(tree));
  ++storage_->size;
}

std::span<TokenTree> TokenStream::make_mut() {
  if (!storage_) return {};
  if (storage_->shared()) own_with_capacity(storage_->size);
  return {storage_->trees(), storage_->size};
}

void TokenStream::extend(const TokenStream& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  // Holds `other`'s trees while they are copied: it may be this very stream.
  const TokenStream source = other;
  make_room(source.size());
  TokenTree* at = storage_->trees() + storage_->size;
  for (std::uint32_t i = 0, n = source.storage_->size; i < n; ++i)
    new (at + i) TokenTree(source.storage_->trees()[i]);
  storage_->size += source.storage_->size;
}

// --- Ident -----------------------------------------------------------------------------------

std::string Ident::to_string() const {
  std::string out = raw_ ? "r#" : "";
  out += text();
  return out;
}

// --- Literal ---------------------------------------------------------------------------------

Literal Literal::string(std::string_view value, Span span) {
  // Rust strings are UTF-8 by construction; text that is not is a fault of the caller.
  if (unicode::valid_utf8_prefix(value) != value.size()) fatal("Literal::string of invalid UTF-8");
  std::string text = "\"";
  for (std::size_t i = 0; i < value.size();) {
    unicode::append_escape_debug(
        text, unicode::decode(value, i),
        {.grapheme_extended = true, .single_quote = false, .double_quote = true});
  }
  text += '"';
  return Literal(Symbol::intern(text), span);
}

}  // namespace morvane::syntax
