#include "syntax/token.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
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
  const std::uint32_t block_class = storage->block_class;
  storage->~Storage();
  if (block_class == Storage::kLarge) {
    ::operator delete(storage);
  } else {
    pool::deallocate_class(storage, block_class);
  }
}

TokenStream::TokenStream(std::initializer_list<TokenTree> trees) {
  if (trees.size() == 0) return;
  storage_ = allocate(trees.size());
  for (const TokenTree& tree : trees) {
    TokenTree* at = storage_->trees() + storage_->size;
    new (at) TokenTree(tree);
    storage_->note(storage_->size++, *at);
  }
}

TokenStream::TokenStream(std::vector<TokenTree> trees) {
  if (trees.empty()) return;
  storage_ = allocate(trees.size());
  for (TokenTree& tree : trees) {
    TokenTree* at = storage_->trees() + storage_->size;
    new (at) TokenTree(std::move(tree));
    storage_->note(storage_->size++, *at);
  }
}

TokenStream TokenStream::take_tail(std::vector<TokenTree>& trees, std::size_t first) {
  TokenStream out;
  if (first < trees.size()) {
    out.storage_ = allocate(trees.size() - first);
    Storage* storage = out.storage_;
    for (std::size_t i = first; i < trees.size(); ++i) {
      TokenTree* at = storage->trees() + storage->size;
      new (at) TokenTree(std::move(trees[i]));
      storage->note(storage->size++, *at);
    }
    trees.erase(trees.begin() + static_cast<std::ptrdiff_t>(first), trees.end());
  }
  return out;
}

TokenStream::TokenStream(const TokenStream& other) noexcept : storage_(other.storage_) {
  if (storage_) storage_->refs.fetch_add(1, std::memory_order_relaxed);
}

TokenStream& TokenStream::operator=(const TokenStream& other) noexcept {
  if (other.storage_) other.storage_->refs.fetch_add(1, std::memory_order_relaxed);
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
    if (!inner || !last_owner(inner)) return;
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

void TokenStream::own_with_capacity(std::size_t capacity) {
  Storage* fresh = allocate(capacity);
  if (storage_) {
    const std::uint32_t n = storage_->size;
    TokenTree* from = storage_->trees();
    TokenTree* to = fresh->trees();
    fresh->groups = storage_->groups;
    if (storage_->refs.load(std::memory_order_acquire) == 1) {
      // The last owner moves its trees over and frees the old storage at once: every moved-from
      // tree holds nothing (see above).
      for (std::uint32_t i = 0; i < n; ++i) new (to + i) TokenTree(std::move(from[i]));
      free(storage_);
    } else {
      // A shared stream copies them (copy on write).
      for (std::uint32_t i = 0; i < n; ++i) new (to + i) TokenTree(from[i]);
      release(storage_);
    }
    fresh->size = n;
  }
  storage_ = fresh;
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
  if (storage_->refs.load(std::memory_order_acquire) != 1) own_with_capacity(storage_->size);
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
  const std::uint32_t n = other.storage_->size;
  const TokenTree* from = other.storage_->trees();
  storage_->note_all(storage_->size, *other.storage_);
  for (std::uint32_t i = 0; i < n; ++i) {
    new (storage_->trees() + storage_->size) TokenTree(from[i]);
    ++storage_->size;
  }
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
  TokenTree* to = storage_->trees() + storage_->size;
  storage_->note_all(storage_->size, *from);
  for (std::uint32_t i = 0, n = from->size; i < n; ++i)
    new (to + i) TokenTree(std::move(from->trees()[i]));
  storage_->size += from->size;
  // Every moved-from tree holds nothing (see above): the storage goes without a walk.
  other.storage_ = nullptr;
  free(from);
}

void TokenStream::reserve_more(std::size_t n) {
  if (storage_->refs.load(std::memory_order_acquire) == 1 && storage_->capacity >= n) return;
  own_with_capacity(std::max(n, size()));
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
    std::copy(value.begin(), value.end(), buffer + 1);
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
