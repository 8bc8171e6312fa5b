#include "syntax/token.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

#include "syntax/fatal.hpp"
#include "syntax/pool.hpp"
#include "syntax/unicode/unicode.hpp"

namespace morvane::syntax {

// --- TokenStream ---------------------------------------------------------------------------

// Streams beyond the pool's largest block (a top level of tens of thousands of trees).
TokenStream::Storage* TokenStream::allocate_large(std::size_t capacity) {
  if (capacity > UINT32_MAX) fatal("a token stream of more than 2^32 trees");
  return new (::operator new(sizeof(Storage) + capacity * sizeof(TokenTree)))
      Storage(static_cast<std::uint32_t>(capacity), Storage::kLarge);
}

void TokenStream::free(Storage* storage) {
  assert(!storage->in_arena());
  const std::uint32_t block_class = storage->block_class;
  storage->~Storage();
  if (block_class == Storage::kLarge) {
    ::operator delete(storage);
  } else {
    pool::deallocate_class(storage, block_class);
  }
}

template <class It>
void TokenStream::init_from(It first, std::size_t n) {
  Storage* storage = storage_ = allocate(n);
  bool foreign = false;
  for (std::size_t i = 0; i < n; ++i, ++first) {
    TokenTree* at = storage->trees() + i;
    new (at) TokenTree(*first);
    foreign |= storage->note(i, *at);
  }
  storage->size = static_cast<std::uint32_t>(n);
  if (foreign) leave_arena();
}

TokenStream::TokenStream(std::initializer_list<TokenTree> trees) {
  if (trees.size() != 0) init_from(trees.begin(), trees.size());
}

TokenStream::TokenStream(std::vector<TokenTree> trees) {
  if (!trees.empty()) init_from(std::make_move_iterator(trees.begin()), trees.size());
}

TokenStream TokenStream::take_tail(std::vector<TokenTree>& trees, std::size_t first) {
  TokenStream out;
  if (first < trees.size()) {
    const auto tail = trees.begin() + static_cast<std::ptrdiff_t>(first);
    out.init_from(std::make_move_iterator(tail), trees.size() - first);
    trees.erase(tail, trees.end());
  }
  return out;
}

void TokenStream::retain(Storage* storage) noexcept {
  storage->refs.fetch_add(1, std::memory_order_relaxed);
  if (storage->in_arena()) storage->arena->gain();
}

TokenStream::TokenStream(const TokenStream& other) noexcept : storage_(other.storage_) {
  if (storage_) retain(storage_);
}

TokenStream& TokenStream::operator=(const TokenStream& other) noexcept {
  if (other.storage_) retain(other.storage_);
  Storage* old = storage_;
  storage_ = other.storage_;
  if (old) release(old);
  return *this;
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    Storage* old = storage_;
    storage_ = other.storage_;
    other.storage_ = nullptr;
    if (old) release(old);
  }
  return *this;
}

// The trees of a dying storage hold nothing to free once their group streams are taken out:
// its identifiers, punctuation and literals are plain values, and a group whose stream is
// taken holds a null stream. So `release` and `own_with_capacity` give the storage back
// without running a destructor per tree (sound: nothing depends on a side effect of one).
static_assert(std::is_trivially_destructible_v<Ident> && std::is_trivially_destructible_v<Punct> &&
              std::is_trivially_destructible_v<Literal> && std::is_trivially_destructible_v<Span>);

namespace {
// Out of line, so that the loop over a storage's trees keeps the heap list out of its registers.
template <class T>
[[gnu::noinline]] void spill(std::vector<T>& list, T value) {
  list.push_back(value);
}
}  // namespace

// Every nested stream that the dying trees are the last owner of is taken out onto a work list
// before its parent dies, so no destructor recurses into a group. A reference count seen at one
// is ours alone (no other owner is left to change it), so only a shared storage pays for an
// atomic decrement. The work list lives on the stack while it is short, as it nearly always is
// (an output holds a few dozen groups a level), so that a release allocates nothing; a longer
// one moves to the heap.
void TokenStream::release(Storage* storage) {
  if (storage->in_arena()) return release_in_arena(storage);
  const auto last_owner = [](Storage* s) {
    return s->refs.load(std::memory_order_acquire) == 1 ||
           s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
  };
  if (!last_owner(storage)) return;
  constexpr std::size_t kOnStack = 64;
  Storage* on_stack[kOnStack];
  std::size_t stacked = 0;
  std::vector<Storage*> spilled;
  const auto take = [&](const TokenTree& tree) {
    const Group* group = tree.group();
    if (!group) return;
    Storage* inner = group->stream().storage_;
    if (!inner) return;
    if (inner->in_arena()) return release_in_arena(inner);
    if (!last_owner(inner)) return;
    if (stacked < kOnStack) [[likely]] {
      on_stack[stacked++] = inner;
    } else {
      spill(spilled, inner);
    }
  };
  while (true) {
    const TokenTree* trees = storage->trees();
    const std::uint32_t size = storage->size;
    std::uint64_t marked = storage->groups;
    if (size < Storage::kMarked) marked &= (std::uint64_t{1} << size) - 1;
    for (; marked != 0; marked &= marked - 1) take(trees[std::countr_zero(marked)]);
    for (std::uint32_t i = Storage::kMarked; i < size; ++i) take(trees[i]);
    free(storage);
    if (!spilled.empty()) {
      storage = spilled.back();
      spilled.pop_back();
    } else if (stacked > 0) {
      storage = on_stack[--stacked];
    } else {
      return;
    }
  }
}

// A storage in an arena is never freed on its own (see `StreamArena`): its count is kept for
// the copy-on-write test, and the arena loses a holder.
void TokenStream::release_in_arena(Storage* storage) noexcept {
  if (storage->refs.load(std::memory_order_acquire) != 1)
    storage->refs.fetch_sub(1, std::memory_order_acq_rel);
  storage->arena->lose();
}

void TokenStream::own_with_capacity(std::size_t capacity, bool standalone) {
  Storage* fresh = standalone ? allocate_standalone(capacity) : allocate(capacity);
  bool foreign = false;
  if (Storage* old = storage_) {
    const std::uint32_t n = old->size;
    TokenTree* from = old->trees();
    TokenTree* to = fresh->trees();
    const bool last = old->refs.load(std::memory_order_acquire) == 1;
    if (last && !old->in_arena()) {
      // The last owner moves its trees over and frees the old storage at once: every moved-from
      // tree holds nothing (see above).
      for (std::uint32_t i = 0; i < n; ++i) new (to + i) TokenTree(std::move(from[i]));
      foreign = fresh->note_copied(0, n, *old);
      free(old);
    } else if (last && fresh->in_arena(old->arena)) {
      // Within one arena the trees move too, and what they hold stays counted as it was; the
      // old storage stays unused in the arena's memory.
      for (std::uint32_t i = 0; i < n; ++i) new (to + i) TokenTree(std::move(from[i]));
      old->arena->lose();
    } else {
      // A shared stream copies its trees (copy on write), and so does one leaving an arena.
      for (std::uint32_t i = 0; i < n; ++i) new (to + i) TokenTree(from[i]);
      foreign = fresh->note_copied(0, n, *old);
      release(old);
    }
    fresh->size = n;
  }
  storage_ = fresh;
  if (foreign) leave_arena();
}

// Every tree moves over but those whose groups hold a storage of the arena, which are copied:
// a hold from outside the arena is one of its holders (see `StreamArena`). The old storage
// stays unused in the arena's memory, with the room it had.
void TokenStream::leave_arena() {
  Storage* old = storage_;
  assert(old->in_arena() && old->refs.load(std::memory_order_relaxed) == 1);
  Storage* fresh = allocate_standalone(old->capacity);
  TokenTree* from = old->trees();
  TokenTree* to = fresh->trees();
  for (std::uint32_t i = 0, n = old->size; i < n; ++i) {
    const Group* group = from[i].group();
    if (group && group->stream().storage_ && group->stream().storage_->in_arena(old->arena)) {
      new (to + i) TokenTree(from[i]);
    } else {
      new (to + i) TokenTree(std::move(from[i]));
    }
    fresh->note(i, to[i]);
  }
  fresh->size = old->size;
  storage_ = fresh;
  release_in_arena(old);
}

// Makes room for `extra` more trees in trees that only this stream holds, growing
// geometrically.
void TokenStream::make_room(std::size_t extra) {
  const std::size_t need = size() + extra;
  if (storage_ && storage_->refs.load(std::memory_order_acquire) == 1 && storage_->capacity >= need)
    return;
  const std::size_t capacity = storage_ ? storage_->capacity : 0;
  // Streams built tree by tree (a node's `to_tokens`) rarely stay at one tree; starting at four
  // saves the first two regrowths.
  own_with_capacity(std::max({need, 2 * capacity, std::size_t{4}}));
}

std::span<TokenTree> TokenStream::make_mut() {
  if (!storage_) return {};
  // Trees in an arena are never handed out for change (see `StreamArena`).
  if (storage_->refs.load(std::memory_order_acquire) != 1 || storage_->in_arena())
    own_with_capacity(storage_->size, /*standalone=*/true);
  // The caller may put a group anywhere.
  storage_->groups = ~std::uint64_t{0};
  return {storage_->trees(), storage_->size};
}

void TokenStream::extend(const TokenStream& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  make_room(other.size());
  // Read `other` only now: it may be this very stream.
  Storage* to = storage_;
  const std::uint32_t n = other.storage_->size;
  const TokenTree* from = other.storage_->trees();
  TokenTree* at = to->trees() + to->size;
  for (std::uint32_t i = 0; i < n; ++i) new (at + i) TokenTree(from[i]);
  const bool foreign = to->note_copied(to->size, n, *other.storage_);
  to->size += n;
  if (foreign) leave_arena();
}

void TokenStream::splice(TokenStream&& other) {
  if (this == &other) return;
  if (other.empty() || other.storage_->refs.load(std::memory_order_acquire) != 1) {
    extend(other);
    other = TokenStream();
    return;
  }
  make_room(other.size());
  Storage* from = other.storage_;
  Storage* to = storage_;
  if (from->in_arena() && !to->in_arena(from->arena)) {
    // Trees leave an arena only as copies (see `StreamArena`).
    extend(other);
    other = TokenStream();
    return;
  }
  const std::uint32_t n = from->size;
  TokenTree* at = to->trees() + to->size;
  for (std::uint32_t i = 0; i < n; ++i) new (at + i) TokenTree(std::move(from->trees()[i]));
  other.storage_ = nullptr;
  bool foreign = false;
  if (from->in_arena()) {
    // Within one arena what the trees hold stays counted as it was; the emptied storage stays
    // unused in the arena's memory.
    from->arena->lose();
  } else {
    foreign = to->note_copied(to->size, n, *from);
    // Every moved-from tree holds nothing (see above): the storage goes without a walk.
    free(from);
  }
  to->size += n;
  if (foreign) leave_arena();
}

void TokenStream::reserve_more(std::size_t n) {
  if (storage_->refs.load(std::memory_order_acquire) == 1 && storage_->capacity >= n) return;
  own_with_capacity(std::max(n, size()));
}

// --- StreamArena -----------------------------------------------------------------------------

namespace detail {
thread_local constinit ArenaThread arena_thread;
}  // namespace detail

namespace {
// Chunks double from the first one up to the pool's largest block; a storage too large for a
// quarter of that has a chunk of its own.
constexpr std::size_t kLargestChunk = pool::kMaxSize;

void* chunk_memory(std::size_t bytes) { return pool::allocate(bytes); }
void free_chunk_memory(void* chunk, std::size_t bytes) { pool::deallocate(chunk, bytes); }
}  // namespace

// The arena lives at the start of its first chunk.
StreamArena::Scope::Scope()
    : previous_(detail::arena_thread.arena), previous_pending_(detail::arena_thread.pending) {
  static_assert(sizeof(StreamArena) % alignof(Storage) == 0 &&
                sizeof(Chunk) % alignof(Storage) == 0);
  auto* first = static_cast<Chunk*>(chunk_memory(kFirstChunk));
  first->next = nullptr;
  first->bytes = kFirstChunk;
  detail::arena_thread.arena = new (first + 1) StreamArena(first);
  detail::arena_thread.pending = 0;
}

StreamArena::Scope::~Scope() {
  StreamArena* arena = detail::arena_thread.arena;
  const std::int64_t delta = detail::arena_thread.pending - kBias;
  detail::arena_thread.arena = previous_;
  detail::arena_thread.pending = previous_pending_;
  if (arena->holders_.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) arena->die();
}

StreamArena::Storage* StreamArena::allocate_slow(std::size_t capacity) {
  if (capacity > UINT32_MAX) fatal("a token stream of more than 2^32 trees");
  const std::size_t bytes = sizeof(Storage) + capacity * sizeof(TokenTree);
  const bool own_chunk = bytes > kLargestChunk / 4;
  std::size_t chunk_bytes = sizeof(Chunk) + bytes;
  if (!own_chunk) {
    chunk_bytes = std::max(next_chunk_, chunk_bytes);
    next_chunk_ = std::min(2 * next_chunk_, kLargestChunk);
  }
  auto* chunk = static_cast<Chunk*>(chunk_memory(chunk_bytes));
  chunk->next = chunks_;
  chunk->bytes = chunk_bytes;
  chunks_ = chunk;
  char* memory = reinterpret_cast<char*>(chunk + 1);
  if (!own_chunk) {
    cur_ = memory + bytes;
    end_ = reinterpret_cast<char*>(chunk) + chunk_bytes;
  }
  auto* storage = new (memory) Storage(static_cast<std::uint32_t>(capacity), Storage::kArena);
  storage->arena = this;
  ++detail::arena_thread.pending;
  return storage;
}

// Nothing in the chunks holds anything outside them (see the class comment), so they go
// without a look at what they hold.
void StreamArena::die() noexcept {
  Chunk* chunk = chunks_;
  this->~StreamArena();  // the arena lives in its first chunk
  while (chunk) {
    Chunk* next = chunk->next;
    free_chunk_memory(chunk, chunk->bytes);
    chunk = next;
  }
}

// --- Ident -----------------------------------------------------------------------------------

std::string Ident::to_string() const {
  std::string out = raw_ ? "r#" : "";
  out += text();
  return out;
}

// --- Literal ---------------------------------------------------------------------------------

namespace {

template <class Int>
std::string integer_text(Int value, std::string_view suffix) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  std::string out(buf, end);
  out += suffix;
  return out;
}

// The bytes a string literal holds as they are: printable ASCII but `"` and `\`. A table, as
// every byte of every field name is tested: one load a byte instead of four comparisons.
constexpr auto kPlainAscii = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7f; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// The text of a string literal of `value` that is long or not plain (`plain` says which), on
// the heap. Out of line, so that the short plain literal saves no registers for it.
[[gnu::noinline]] std::string quoted_string(std::string_view value, bool plain) {
  // Rust strings are UTF-8 by construction; text that is not is a fault of the caller. Plain
  // ASCII is valid UTF-8 as well.
  if (!plain && unicode::valid_utf8_prefix(value) != value.size())
    fatal("Literal::string of invalid UTF-8");
  std::string text;
  text.reserve(value.size() + 2);
  text += '"';
  if (plain) {
    text += value;
  } else {
    for (std::size_t i = 0; i < value.size();) {
      unicode::append_escape_debug(
          text, unicode::decode(value, i),
          {.grapheme_extended = true, .single_quote = false, .double_quote = true});
    }
  }
  text += '"';
  return text;
}

// Copies `n` bytes, at most 64, by a few fixed-size moves that may overlap: a call to the C
// library's copy costs more than the copy for the few bytes of a field name, and compilers turn
// a loop of byte copies into such a call.
void copy_short(char* to, const char* from, std::size_t n) {
  const auto move = [&]<std::size_t k>(std::size_t at) {
    char bytes[k];
    std::memcpy(bytes, from + at, k);
    std::memcpy(to + at, bytes, k);
  };
  if (n >= 16) {
    move.template operator()<16>(0);
    move.template operator()<16>(n - 16);
    if (n > 32) {
      move.template operator()<16>(16);
      move.template operator()<16>(n - 32);
    }
  } else if (n >= 8) {
    move.template operator()<8>(0);
    move.template operator()<8>(n - 8);
  } else if (n >= 4) {
    move.template operator()<4>(0);
    move.template operator()<4>(n - 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

}  // namespace

Literal Literal::string(std::string_view value, Span span) {
  // Printable ASCII other than `"` and `\` escapes to itself, and derives make such literals
  // (field names, messages) for every field: copy it without decoding. A short one is written
  // in a stack buffer and interned from there, without building a string on the heap.
  const bool plain = std::all_of(value.begin(), value.end(),
                                 [](char c) { return kPlainAscii[static_cast<unsigned char>(c)]; });
  char buffer[64];
  if (plain && value.size() + 2 <= sizeof buffer) {
    buffer[0] = '"';
    copy_short(buffer + 1, value.data(), value.size());
    buffer[value.size() + 1] = '"';
    return Literal(Symbol::intern(std::string_view(buffer, value.size() + 2)), span);
  }
  return Literal(Symbol::intern(quoted_string(value, plain)), span);
}

Literal Literal::character(char32_t value, Span span) {
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    fatal("Literal::character of a non-scalar value");
  std::string text = "'";
  unicode::append_escape_debug(
      text, value, {.grapheme_extended = true, .single_quote = true, .double_quote = false});
  text += '\'';
  return Literal(Symbol::intern(text), span);
}

Literal Literal::unsuffixed(std::int64_t value, Span span) {
  return Literal(Symbol::intern(integer_text(value, "")), span);
}
Literal Literal::unsuffixed(std::uint64_t value, Span span) {
  return Literal(Symbol::intern(integer_text(value, "")), span);
}
Literal Literal::suffixed(std::int64_t value, std::string_view suffix, Span span) {
  return Literal(Symbol::intern(integer_text(value, suffix)), span);
}
Literal Literal::suffixed(std::uint64_t value, std::string_view suffix, Span span) {
  return Literal(Symbol::intern(integer_text(value, suffix)), span);
}

}  // namespace morvane::syntax
