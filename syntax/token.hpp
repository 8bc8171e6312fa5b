// The token model: what the host compiler hands a derive and takes back.
//
// `Ident`, `Punct` and `Literal` are small trivially copyable values (text interned as a
// `Symbol`, position as a `Span`). A `Group` holds a delimiter, its stream and three spans: the
// whole group, its opening and its closing delimiter. A `TokenStream` is a shared, immutable
// array of trees: copying one is a reference-count increment, and changing one that is shared
// first copies its top level (copy on write). Streams are destroyed without recursion, so
// arbitrarily deep nesting cannot exhaust the stack. A stream's count and trees share one
// allocation: derives build thousands of small groups, and a separate control block would
// double the allocations. While a derive runs, the streams it makes come from one arena
// (`StreamArena`), which the death of its output frees at once, without a walk over the trees.
//
// Literals hold their text exactly as written, suffix included. New literals are made only by
// the named constructors, which write the text as the compiler's `proc_macro::Literal`
// constructors do.
#pragma once

#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "syntax/pool.hpp"
#include "syntax/span.hpp"
#include "syntax/symbol.hpp"

namespace morvane::syntax {

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

// The kind of a token tree (`TokenTree::Kind`). Each of the four tree classes keeps its kind as
// its first member, so a `TokenTree`, a union of the four, reads its kind from whichever one it
// holds (a common initial member of standard-layout classes may be read through any of them)
// and needs no tag of its own: a tree takes 24 bytes instead of 32, and a derive's output a
// quarter less memory to write and to walk again when it dies.
enum class TreeKind : std::uint8_t { Group, Ident, Punct, Literal };

class Ident {
 public:
  Ident(std::string_view text, Span span) : span_(span), text_(Symbol::intern(text)) {}
  Ident(Symbol text, Span span, bool raw = false) : raw_(raw), span_(span), text_(text) {}
  static Ident new_raw(std::string_view text, Span span) {
    return Ident(Symbol::intern(text), span, true);
  }

  // The identifier without any `r#` prefix.
  std::string_view text() const { return text_.text(); }
  Symbol symbol() const { return text_; }
  bool is_raw() const { return raw_; }
  // The identifier as written: `r#type` for a raw one.
  std::string to_string() const;

  Span span() const { return span_; }
  void set_span(Span span) { span_ = span; }

  // Same text and rawness; spans are not compared.
  friend bool operator==(const Ident& a, const Ident& b) {
    return a.text_ == b.text_ && a.raw_ == b.raw_;
  }

 private:
  friend class TokenTree;
  TreeKind kind_ = TreeKind::Ident;
  bool raw_ = false;
  // Every leaf's span is its second word, so that re-spanning a leaf of any kind is one store.
  Span span_;
  Symbol text_;
};

class Punct {
 public:
  Punct(char ch, Spacing spacing, Span span) : ch_(ch), spacing_(spacing), span_(span) {}
  Punct(char ch, Span span) : Punct(ch, Spacing::Alone, span) {}

  char as_char() const { return ch_; }
  Spacing spacing() const { return spacing_; }
  bool is_joint() const { return spacing_ == Spacing::Joint; }
  Span span() const { return span_; }
  void set_span(Span span) { span_ = span; }

 private:
  friend class TokenTree;
  TreeKind kind_ = TreeKind::Punct;
  char ch_;
  Spacing spacing_;
  Span span_;
};

class Literal {
 public:
  // A string literal of `value`, escaped as `str::escape_debug` does except that `'` is kept.
  static Literal string(std::string_view value, Span span = Span::call_site());
  // A character literal of one Unicode scalar value.
  static Literal character(char32_t value, Span span = Span::call_site());
  // Integers: `7`, and `7u8` with a suffix such as "u8", "i64", "usize".
  static Literal unsuffixed(std::int64_t value, Span span = Span::call_site());
  static Literal unsuffixed(std::uint64_t value, Span span = Span::call_site());
  static Literal suffixed(std::int64_t value, std::string_view suffix,
                          Span span = Span::call_site());
  static Literal suffixed(std::uint64_t value, std::string_view suffix,
                          Span span = Span::call_site());
  // A literal whose text was read from source by the lexer (or crossed the host bridge): the
  // text is taken as written and must be one valid literal token.
  static Literal from_source(std::string_view text, Span span) {
    return Literal(Symbol::intern(text), span);
  }
  static Literal from_source(Symbol text, Span span) { return Literal(text, span); }

  std::string_view text() const { return text_.text(); }
  Symbol symbol() const { return text_; }
  Span span() const { return span_; }
  void set_span(Span span) { span_ = span; }

 private:
  friend class TokenTree;
  Literal(Symbol text, Span span) : span_(span), text_(text) {}
  TreeKind kind_ = TreeKind::Literal;
  Span span_;
  Symbol text_;
};

class TokenTree;
class StreamArena;

// Copies of ready-made leaves, all at one span: the `make` of `TokenStream::append_with` and
// `append_reserved` by which templates write their own tokens. And copies of leaves as they
// are, spans included: how a syntax node kept as its tokens writes them. The stream knows that
// these trees are leaves, so it does not look at them to record where its groups are.
struct LeafCopies;
struct KeptLeaves;
template <class F>
inline constexpr bool kWritesLeaves = std::is_same_v<std::remove_cvref_t<F>, LeafCopies> ||
                                      std::is_same_v<std::remove_cvref_t<F>, KeptLeaves>;

// A shared, immutable sequence of token trees.
class TokenStream {
 public:
  TokenStream() = default;
  TokenStream(std::initializer_list<TokenTree> trees);
  explicit TokenStream(std::vector<TokenTree> trees);
  // Moves `trees[first..]` into a new stream and erases them from `trees`: how a builder with
  // one scratch vector for all nesting levels closes a group without an intermediate copy.
  static TokenStream take_tail(std::vector<TokenTree>& trees, std::size_t first);
  TokenStream(const TokenStream& other) noexcept;
  TokenStream(TokenStream&& other) noexcept : storage_(other.storage_) { other.storage_ = nullptr; }
  TokenStream& operator=(const TokenStream& other) noexcept;
  TokenStream& operator=(TokenStream&& other) noexcept;
  // Inline, so that the many empty and moved-from streams in syntax nodes cost one test.
  ~TokenStream() {
    if (storage_) release(storage_);
  }

  bool empty() const;
  std::size_t size() const;
  const TokenTree& operator[](std::size_t i) const;
  const TokenTree* begin() const;
  const TokenTree* end() const;
  const TokenTree& front() const;
  const TokenTree& back() const;

  // Changing operations copy the top level first if the trees are shared.
  void push_back(TokenTree tree);
  // Appends `n` trees, the `i`-th made by `make(i)` (which returns a `TokenTree`, or a `Group`,
  // `Ident`, `Punct` or `Literal` where it is known to be one) straight in the stream's own
  // storage: room is checked once for all of them, and no tree is built only to be moved in.
  // How templates write their runs of tokens.
  template <class F>
  void append_with(std::size_t n, F&& make);
  // `append_with` for a caller that has reserved room for the trees in a stream it alone holds,
  // so that nothing is checked (outside debug builds): how a template fill, which sizes each
  // group's stream exactly, writes its own trees. `make` must not throw.
  template <class F>
  void append_reserved(std::size_t n, F&& make) noexcept;
  // Places trees one after another in room reserved ahead (as for `append_reserved`), keeping
  // the place in a local pointer and storing the count once, at `close`: how a template fill,
  // which sizes each level before it writes it, places a level's trees. Each `append_reserved`
  // instead loads and stores the count around its run, since a tree written as bytes might
  // alias it. A tree placed is written as an appended one is: whatever a storage comes to
  // record of the trees written into it is recorded by `Slots` too.
  class Slots;
  void extend(const TokenStream& other);
  // Appends `other`'s trees and leaves it empty; trees that only `other` held are moved, not
  // copied, so their groups' streams change no reference count. A stream spliced into itself
  // stays as it is.
  void splice(TokenStream&& other);
  // Room for at least `n` trees in all. Inline for an empty stream, which is how every group
  // of a template fill starts: one call to the allocator.
  [[gnu::always_inline]] void reserve(std::size_t n) {
    if (!storage_) {
      if (n != 0) storage_ = allocate(n);
      return;
    }
    reserve_more(n);
  }
  // Mutable access to the trees (copies first if shared).
  std::span<TokenTree> make_mut();

  // How many more trees fit without a new allocation: none while the trees are shared, as the
  // next change copies them.
  std::size_t spare() const;

  // Whether two streams share the same trees (a cheap identity test, not equality).
  bool shares_with(const TokenStream& other) const { return storage_ == other.storage_; }

 private:
  // The reference count, the size and the capacity, followed by the trees (defined below, once
  // `TokenTree` is complete).
  struct Storage;
  friend class StreamArena;
  // Room for at least `capacity` trees (the storage's `capacity` says how many): from the
  // thread's open arena if there is one (see `StreamArena`), else from the pool. Inline for
  // the pool's sizes, which nearly every stream has: a template fill allocates one storage per
  // group it writes.
  static Storage* allocate(std::size_t capacity);
  static Storage* allocate_standalone(std::size_t capacity);
  static Storage* allocate_large(std::size_t capacity);
  // Gives back the memory of a storage outside any arena whose trees are gone.
  static void free(Storage* storage);
  // Takes one reference more.
  static void retain(Storage* storage) noexcept;
  // Drops one reference; the last one destroys the trees, and every group stream that only
  // they held, without recursion.
  static void release(Storage* storage);
  static void release_in_arena(Storage* storage) noexcept;
  // Makes this stream, which holds nothing, hold the `n` trees from `first` on (copies, or
  // moves for a move iterator).
  template <class It>
  void init_from(It first, std::size_t n);
  // Makes the trees this stream's own with room for `capacity` trees, keeping them; in a
  // storage outside any arena if `standalone`.
  void own_with_capacity(std::size_t capacity, bool standalone = false);
  // Moves this stream's trees, in an arena storage that only it holds, to a storage of the
  // pool: one of them holds a stream outside the arena (see `StreamArena`). Out of line: few
  // streams of a derive ever do.
  [[gnu::noinline]] void leave_arena();
  void make_room(std::size_t extra);
  void reserve_more(std::size_t n);
  Storage* storage_ = nullptr;
};

class Group {
 public:
  // A group whose three spans are all `span`, as the engine makes new groups.
  Group(Delimiter delimiter, TokenStream stream, Span span = Span::call_site())
      : delimiter_(delimiter), span_(span), open_(span), close_(span), stream_(std::move(stream)) {}
  // A group as written in source: its open and close delimiters' positions.
  Group(Delimiter delimiter, TokenStream stream, Span span, Span open, Span close)
      : delimiter_(delimiter),
        span_(span),
        open_(open),
        close_(close),
        stream_(std::move(stream)) {}

  Delimiter delimiter() const { return delimiter_; }
  const TokenStream& stream() const { return stream_; }
  TokenStream& stream_mut() { return stream_; }
  Span span() const { return span_; }
  Span span_open() const { return open_; }
  Span span_close() const { return close_; }
  // Sets all three spans, as `proc_macro::Group::set_span` does.
  void set_span(Span span) { span_ = open_ = close_ = span; }

 private:
  friend class TokenTree;
  [[maybe_unused]] TreeKind kind_ = TreeKind::Group;
  Delimiter delimiter_;
  Span span_, open_, close_;
  TokenStream stream_;
};

// A union of the four tree classes, each of which carries its kind (see `TreeKind`): with the
// kind in hand a leaf's copy is one plain copy of its bytes, where a `std::variant` dispatches
// through a table for each, and the tree needs no tag beside the union.
class TokenTree {
 public:
  using Kind = TreeKind;

  TokenTree(Group group) noexcept { new (&group_) Group(std::move(group)); }
  TokenTree(Ident ident) noexcept : ident_(ident) {}
  TokenTree(Punct punct) noexcept : punct_(punct) {}
  TokenTree(Literal literal) noexcept : literal_(literal) {}
  // A copy of the leaf `leaf` (an identifier, punct or literal) at `span`: how templates write
  // their own tokens from ready-made ones.
  TokenTree(const TokenTree& leaf, Span span) noexcept {
    copy_leaf(leaf);
    set_leaf_span(span);
  }
  TokenTree(const TokenTree& other) noexcept {
    if (other.is_group()) {
      new (&group_) Group(other.group_);
    } else {
      copy_leaf(other);
    }
  }
  TokenTree(TokenTree&& other) noexcept {
    if (other.is_group()) {
      new (&group_) Group(std::move(other.group_));
    } else {
      copy_leaf(other);
    }
  }
  TokenTree& operator=(const TokenTree& other) noexcept {
    if (this != &other) {
      TokenTree copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  TokenTree& operator=(TokenTree&& other) noexcept {
    if (this != &other) {
      this->~TokenTree();
      new (this) TokenTree(std::move(other));
    }
    return *this;
  }
  ~TokenTree() {
    if (is_group()) group_.~Group();
  }

  // Read through any one of the four: their kinds are their common first member.
  Kind kind() const { return punct_.kind_; }
  bool is_group() const { return kind() == Kind::Group; }
  bool is_ident() const { return kind() == Kind::Ident; }
  bool is_punct() const { return kind() == Kind::Punct; }
  bool is_literal() const { return kind() == Kind::Literal; }

  // Null when the tree is of another kind.
  const Group* group() const { return is_group() ? &group_ : nullptr; }
  const Ident* ident() const { return is_ident() ? &ident_ : nullptr; }
  const Punct* punct() const { return is_punct() ? &punct_ : nullptr; }
  const Literal* literal() const { return is_literal() ? &literal_ : nullptr; }
  Group* group() { return is_group() ? &group_ : nullptr; }
  Ident* ident() { return is_ident() ? &ident_ : nullptr; }

  // Helpers for the commonest tests.
  bool is_punct(char ch) const { return is_punct() && punct_.as_char() == ch; }
  bool is_ident(std::string_view text) const {
    return is_ident() && !ident_.is_raw() && ident_.text() == text;
  }

  // The span of the tree; for a group, the span of the whole group.
  Span span() const {
    switch (kind()) {
      case Kind::Group:
        return group_.span();
      case Kind::Ident:
        return ident_.span();
      case Kind::Punct:
        return punct_.span();
      default:
        return literal_.span();
    }
  }
  void set_span(Span span) {
    if (is_group()) {
      group_.set_span(span);
    } else {
      set_leaf_span(span);
    }
  }

  // A copy of `leaf`, which is no group, with no test of its kind.
  static TokenTree copy_of_leaf(const TokenTree& leaf) noexcept {
    assert(!leaf.is_group());
    return TokenTree(LeafTag{}, leaf);
  }

 private:
  struct LeafTag {};
  TokenTree(LeafTag, const TokenTree& leaf) noexcept { copy_leaf(leaf); }
  // The leaf classes are trivially copyable, so a leaf is copied as bytes (which implicitly
  // creates the leaf object, kind included, in its new place): the first 16 bytes of the union,
  // which hold the largest leaf, so that the copy is one 16-byte move; the bytes past the leaf
  // are copied without being read as a value.
  static constexpr std::size_t kLeafBytes = 16;
  static_assert(sizeof(Ident) <= kLeafBytes && sizeof(Punct) <= kLeafBytes &&
                sizeof(Literal) <= kLeafBytes && kLeafBytes <= sizeof(Group));
  void copy_leaf(const TokenTree& other) noexcept {
    std::memcpy(static_cast<void*>(&ident_), static_cast<const void*>(&other.ident_), kLeafBytes);
  }
  // Every leaf keeps its span at the same offset, so a leaf of any kind is re-spanned by one
  // store into its bytes (leaves are trivially copyable), without a branch on its kind.
  void set_leaf_span(Span span) noexcept {
    static_assert(offsetof(Ident, span_) == kLeafSpanOffset &&
                  offsetof(Punct, span_) == kLeafSpanOffset &&
                  offsetof(Literal, span_) == kLeafSpanOffset);
    std::memcpy(reinterpret_cast<unsigned char*>(this) + kLeafSpanOffset, &span, sizeof span);
  }
  static constexpr std::size_t kLeafSpanOffset = 4;

  union {
    Group group_;
    Ident ident_;
    Punct punct_;
    Literal literal_;
  };
};

// What reading the kind through any member rests on.
static_assert(std::is_standard_layout_v<Group> && std::is_standard_layout_v<Ident> &&
              std::is_standard_layout_v<Punct> && std::is_standard_layout_v<Literal>);
static_assert(std::is_trivially_copyable_v<Ident> && std::is_trivially_copyable_v<Punct> &&
              std::is_trivially_copyable_v<Literal>);

struct LeafCopies {
  const TokenTree* leaves;
  Span at;
  TokenTree operator()(std::size_t k) const noexcept {
    assert(!leaves[k].is_group());
    return TokenTree(leaves[k], at);
  }
};

struct KeptLeaves {
  const TokenTree* leaves;
  TokenTree operator()(std::size_t k) const noexcept { return TokenTree::copy_of_leaf(leaves[k]); }
};
static_assert(sizeof(TokenTree) == 24, "a tree is a group's stream and three spans, no more");

struct alignas(TokenTree) TokenStream::Storage {
  // A fresh storage: one owner, no trees yet.
  Storage(std::uint32_t capacity, std::uint32_t block_class)
      : refs(1), size(0), capacity(capacity), block_class(block_class) {}

  // How many streams and groups hold the trees. In an arena a group's hold is never given
  // back (its storage dies with the arena, not on its own), so there the count only ever errs
  // high, which makes a change copy first: it is exact where it says one.
  std::atomic<std::uint32_t> refs;
  std::uint32_t size;
  std::uint32_t capacity;
  // Where the memory is from: a pool class, `kLarge` (`::operator new`) or `kArena` (an
  // arena's chunk). Kept in what would be padding, so a release need not work it out again.
  std::uint32_t block_class;
  static constexpr std::uint32_t kLarge = UINT32_MAX;
  static constexpr std::uint32_t kArena = UINT32_MAX - 1;
  // Outside an arena: where the groups are among the first `kMarked` trees. Bit `i` is set
  // whenever tree `i` is a group (a set bit over a leaf is allowed, only slower). A release
  // visits these trees alone, and reads every tree only past the first `kMarked`: an output's
  // levels are short, and most of their trees are leaves.
  std::uint64_t groups = 0;
  // The arena the storage is in, which releases it; none outside an arena. A word of its own
  // (not shared with `groups`), so that whether a group's stream is in the arena it is written
  // into is one comparison.
  StreamArena* arena = nullptr;
  static constexpr std::uint32_t kMarked = 64;

  bool in_arena() const { return arena != nullptr; }
  bool in_arena(const StreamArena* of) const {
    assert(of);
    return arena == of;
  }

  // Takes note of tree `i`, just written, if it is a group: outside an arena, where it is; in
  // one, that a holder of its stream is now inside the arena (see `StreamArena`). True when
  // this storage is an arena's and the group's stream is outside that arena: its stream must
  // then leave the arena (`TokenStream::leave_arena`) before anything else.
  [[gnu::always_inline]] bool note(std::size_t i, const TokenTree& tree) noexcept;
  // The same for tree `i` made by `make` (see `append_with`): by the kind of what `make`
  // returns where that says it, so that a leaf costs nothing and a group no test.
  template <class F>
  [[gnu::always_inline]] bool note_made(std::size_t i, const TokenTree& tree) noexcept {
    using Made = std::remove_cvref_t<std::invoke_result_t<F&, std::size_t>>;
    if constexpr (std::is_same_v<Made, Group>) {
      return note_group(i, tree);
    } else if constexpr (std::is_same_v<Made, TokenTree> && !kWritesLeaves<F>) {
      return note(i, tree);
    } else {
      return false;
    }
  }
  [[gnu::always_inline]] bool note_group(std::size_t i, const TokenTree& group) noexcept;
  // Takes note of the trees [at, at + n), just written from `from`'s trees (all of them, in
  // order): by `from`'s record where both storages are outside any arena, else tree by tree.
  // True as for `note`.
  bool note_copied(std::size_t at, std::size_t n, const Storage& from) noexcept {
    if (!in_arena() && !from.in_arena()) {
      if (at < kMarked) groups |= from.groups << at;
      return false;
    }
    bool foreign = false;
    for (std::size_t i = at; i < at + n; ++i) foreign |= note(i, trees()[i]);
    return foreign;
  }

  TokenTree* trees() { return std::launder(reinterpret_cast<TokenTree*>(this + 1)); }
  const TokenTree* trees() const {
    return std::launder(reinterpret_cast<const TokenTree*>(this + 1));
  }
};

// The memory of the streams that one derive makes, given back at once when the last of them
// dies, with no walk over their trees.
//
// While a `StreamArena::Scope` is open on a thread, every token stream storage that thread
// allocates comes from the scope's arena, by bumping a pointer through large chunks. A
// storage in an arena is never freed on its own: the arena counts its holders, the streams
// outside its storages (a derive's output, locals, syntax nodes, streams in other storages)
// that hold one of its storages, and when the last of them is gone it frees its chunks whole.
// A group inside one of its storages that holds another of them is not a holder, so an
// output of a thousand groups dies in one step.
//
// Invariants:
// - A tree in an arena's storage is never moved out of it to outside the arena, nor handed out
//   for change (`make_mut`): it is copied instead, the copy being a new holder. So no stream
//   that the arena does not count can come to hold one of its storages, and none of its
//   storages' trees is ever destroyed on its own.
// - An arena's storages hold no stream outside the arena. A storage that comes to hold one
//   (a group of the input, say) leaves the arena at once, for a storage of the pool, held as
//   any other. So an arena keeps nothing alive but itself, and arenas can never hold each other
//   in a cycle, whichever streams are written where and when.
// - The thread of an open scope counts its own gains and losses of holders in a plain
//   per-thread number, and the shared count carries a large bias until the scope closes and
//   adds that number in: so the arena cannot die while open, and its own thread pays no atomic
//   operation per storage. Other threads count in the shared count.
//
// Trade-offs: nothing of the arena is reused before it dies, so a derive keeps the memory of
// every stream it made (its temporaries too) while its output lives; a stream made during the
// derive and kept longer (a function-local static, say) keeps the whole arena alive, so such
// statics are made before the scope opens.
class StreamArena {
 public:
  // Opens an arena for the streams this thread makes until the scope closes. Scopes nest; the
  // innermost one is used.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    StreamArena* previous_;
    std::int64_t previous_pending_;
  };

 private:
  friend class TokenStream;
  using Storage = TokenStream::Storage;
  struct Chunk {
    Chunk* next;
    std::size_t bytes;
  };
  static constexpr std::int64_t kBias = std::int64_t{1} << 62;

  explicit StreamArena(Chunk* first)
      : cur_(reinterpret_cast<char*>(first + 1) + sizeof(StreamArena)),
        end_(reinterpret_cast<char*>(first) + first->bytes),
        chunks_(first) {}

  [[gnu::always_inline]] Storage* allocate(std::size_t capacity);
  Storage* allocate_slow(std::size_t capacity);
  // One holder more, or one fewer; the last one lost frees the arena.
  [[gnu::always_inline]] void gain() noexcept;
  [[gnu::always_inline]] void lose() noexcept;
  void die() noexcept;

  char* cur_;
  char* end_;
  Chunk* chunks_;
  std::size_t next_chunk_ = kFirstChunk * 2;
  static constexpr std::size_t kFirstChunk = 16 * 1024;
  std::atomic<std::int64_t> holders_{kBias};
};

class TokenStream::Slots {
 public:
  // The stream must be the writer's alone and have room for every tree placed before `close`.
  explicit Slots(TokenStream& stream) noexcept
      : stream_(&stream),
        storage_(stream.storage_),
        first_(storage_->trees() + storage_->size),
        base_(storage_->size) {}
  // The same for a stream whose trees are none yet (a group's, just reserved): its storage's
  // count is not read back, which the compiler cannot see to be zero through the header's
  // initialisation.
  struct Empty {};
  Slots(TokenStream& stream, Empty) noexcept
      : stream_(&stream), storage_(stream.storage_), first_(storage_->trees()), base_(0) {
    assert(storage_->size == 0);
  }
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;

  // A copy of the ready-made leaf `leaf` at `span`.
  void leaf(const TokenTree& leaf, Span span) noexcept { new (next()) TokenTree(leaf, span); }
  // A leaf of a known kind is copied as it is, without the test for a group a tree's copy has.
  void put(const Ident& ident) noexcept { new (next()) TokenTree(ident); }
  void put(const Literal& literal) noexcept { new (next()) TokenTree(literal); }
  void put(const Punct& punct) noexcept { new (next()) TokenTree(punct); }
  // A group is noted as one, with no test of its kind (see `Storage::note`).
  void put(Group&& group) noexcept {
    TokenTree* tree = next();
    new (tree) TokenTree(std::move(group));
    foreign_ |= storage_->note_group(base_ + placed_ - 1, *tree);
  }
  void put(const TokenTree& tree) noexcept {
    TokenTree* at = next();
    new (at) TokenTree(tree);
    foreign_ |= storage_->note(base_ + placed_ - 1, *at);
  }
  void put(TokenTree&& tree) noexcept {
    TokenTree* at = next();
    new (at) TokenTree(std::move(tree));
    foreign_ |= storage_->note(base_ + placed_ - 1, *at);
  }
  // Counts the trees placed; the stream may then be changed as usual. Until then they are not
  // the stream's: a writer stopped by an exception before it leaves their holds behind.
  void close() noexcept {
    storage_->size += static_cast<std::uint32_t>(placed_);
    if (foreign_) [[unlikely]]
      stream_->leave_arena();
  }

 private:
  // The trees go at constant offsets from one address, as `placed_` is a local the compiler
  // follows through a run of trees.
  TokenTree* next() noexcept {
    assert(storage_->size + placed_ < storage_->capacity);
    return first_ + placed_++;
  }
  TokenStream* stream_;
  Storage* storage_;
  TokenTree* first_;
  std::size_t base_;
  std::size_t placed_ = 0;
  bool foreign_ = false;
};

namespace detail {
// The open scope's arena on this thread, and the holders it gained (or lost, when negative)
// on this thread and has not yet added to its shared count.
struct ArenaThread {
  StreamArena* arena = nullptr;
  std::int64_t pending = 0;
};
extern thread_local constinit ArenaThread arena_thread;
}  // namespace detail

[[gnu::always_inline]] inline void StreamArena::gain() noexcept {
  detail::ArenaThread& thread = detail::arena_thread;
  if (thread.arena == this) {
    ++thread.pending;
  } else {
    holders_.fetch_add(1, std::memory_order_relaxed);
  }
}

[[gnu::always_inline]] inline void StreamArena::lose() noexcept {
  detail::ArenaThread& thread = detail::arena_thread;
  if (thread.arena == this) {
    --thread.pending;
  } else if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    die();
  }
}

[[gnu::always_inline]] inline StreamArena::Storage* StreamArena::allocate(std::size_t capacity) {
  const std::size_t bytes = sizeof(Storage) + capacity * sizeof(TokenTree);
  if (bytes > static_cast<std::size_t>(end_ - cur_)) [[unlikely]]
    return allocate_slow(capacity);
  auto* storage = new (cur_) Storage(static_cast<std::uint32_t>(capacity), Storage::kArena);
  cur_ += bytes;
  storage->arena = this;
  ++detail::arena_thread.pending;  // the stream that asked for it
  return storage;
}

[[gnu::always_inline]] inline bool TokenStream::Storage::note_group(
    std::size_t i, const TokenTree& group) noexcept {
  if (!in_arena()) {
    if (i < kMarked) groups |= std::uint64_t{1} << i;
    return false;
  }
  Storage* inner = group.group()->stream().storage_;
  if (!inner) return false;
  // A hold on a storage of this arena from inside it is no holder.
  if (inner->in_arena(arena)) {
    arena->lose();
    return false;
  }
  return true;
}

[[gnu::always_inline]] inline bool TokenStream::Storage::note(std::size_t i,
                                                              const TokenTree& tree) noexcept {
  return tree.is_group() && note_group(i, tree);
}

namespace detail {
// How many trees a storage in a block of each pool class holds past its header: read, not
// worked out, on each allocation.
inline constexpr auto kTreesInClass = [] {
  constexpr std::size_t kHeader = 32;  // the storage's header, checked in `allocate`
  std::array<std::uint32_t, pool::kClasses> trees{};
  for (std::size_t k = 0; k < pool::kClasses; ++k) {
    const std::size_t size = pool::class_size(k);
    trees[k] =
        size < kHeader ? 0 : static_cast<std::uint32_t>((size - kHeader) / sizeof(TokenTree));
  }
  return trees;
}();
}  // namespace detail

[[gnu::always_inline]] inline TokenStream::Storage* TokenStream::allocate(std::size_t capacity) {
  if (StreamArena* arena = detail::arena_thread.arena) return arena->allocate(capacity);
  return allocate_standalone(capacity);
}

[[gnu::always_inline]] inline TokenStream::Storage* TokenStream::allocate_standalone(
    std::size_t capacity) {
  static_assert(sizeof(Storage) == 32, "the header is four words");
  constexpr std::size_t kPooled = (pool::kMaxSize - sizeof(Storage)) / sizeof(TokenTree);
  if (capacity > kPooled) return allocate_large(capacity);
  const std::size_t want = sizeof(Storage) + capacity * sizeof(TokenTree);
  // The capacity is rounded up to fill the pool's block, so a stream that grows reuses its
  // spare room first.
  const std::size_t block_class = pool::class_of(want);
  return new (pool::allocate_class(block_class))
      Storage(detail::kTreesInClass[block_class], static_cast<std::uint32_t>(block_class));
}

inline std::size_t TokenStream::spare() const {
  if (!storage_ || storage_->refs.load(std::memory_order_acquire) != 1) return 0;
  return storage_->capacity - storage_->size;
}
inline bool TokenStream::empty() const { return !storage_ || storage_->size == 0; }
inline std::size_t TokenStream::size() const { return storage_ ? storage_->size : 0; }
inline const TokenTree& TokenStream::operator[](std::size_t i) const {
  return storage_->trees()[i];
}
inline const TokenTree& TokenStream::front() const { return storage_->trees()[0]; }
inline const TokenTree& TokenStream::back() const { return storage_->trees()[storage_->size - 1]; }
inline const TokenTree* TokenStream::begin() const {
  return storage_ ? storage_->trees() : nullptr;
}
inline const TokenTree* TokenStream::end() const {
  return storage_ ? storage_->trees() + storage_->size : nullptr;
}
// Inline: every token written goes through here, and nearly always there is room already.
inline void TokenStream::push_back(TokenTree tree) {
  if (!storage_ || storage_->size == storage_->capacity ||
      storage_->refs.load(std::memory_order_acquire) != 1)
    make_room(1);
  TokenTree* at = storage_->trees() + storage_->size;
  new (at) TokenTree(std::move(tree));
  const bool foreign = storage_->note(storage_->size, *at);
  ++storage_->size;
  if (foreign) [[unlikely]]
    leave_arena();
}

template <class F>
[[gnu::always_inline]] inline void TokenStream::append_reserved(std::size_t n, F&& make) noexcept {
  static_assert(noexcept(make(std::size_t{0})));
  assert(n == 0 || (storage_ && storage_->capacity - storage_->size >= n &&
                    storage_->refs.load(std::memory_order_relaxed) == 1));
  if (n == 0) return;
  Storage* storage = storage_;
  const std::uint32_t size = storage->size;
  TokenTree* at = storage->trees() + size;
  bool foreign = false;
  for (std::size_t i = 0; i < n; ++i) {
    new (at + i) TokenTree(make(i));
    foreign |= storage->note_made<F>(size + i, at[i]);
  }
  storage->size = size + static_cast<std::uint32_t>(n);
  if (foreign) [[unlikely]]
    leave_arena();
}

template <class F>
[[gnu::always_inline]] inline void TokenStream::append_with(std::size_t n, F&& make) {
  if (n == 0) return;
  if (!storage_ || storage_->capacity - storage_->size < n ||
      storage_->refs.load(std::memory_order_acquire) != 1)
    make_room(n);
  if constexpr (noexcept(make(std::size_t{0}))) {
    append_reserved(n, make);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      Storage* to = storage_;
      TokenTree* tree = to->trees() + to->size;
      new (tree) TokenTree(make(i));
      ++to->size;  // after each tree, so a `make` that throws leaves the stream whole
      if (to->note(to->size - 1, *tree)) [[unlikely]]
        leave_arena();
    }
  }
}

}  // namespace morvane::syntax
