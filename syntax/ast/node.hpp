// The building blocks of the syntax tree: the special members every node declares, operators
// of two characters, punctuated lists, lifetimes, and the declarations the areas of the tree
// (`path.hpp`, `attr.hpp`, `type.hpp`, `expr.hpp`, `generics.hpp`, `item.hpp`) refer to
// before they are complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "memory/box.hpp"
#include "syntax/cursor.hpp"
#include "syntax/token.hpp"

namespace morvane::syntax {

using memory::Box;

// ---- building blocks -------------------------------------------------------------------

// The special members of a node that holds many others, declared here and defined in the
// source of its area (the defaults; a copy assignment is a copy, then a move): inline, every file
// that moves, copies or drops such a node would compile the whole expansion over the nodes
// below it once more.
#define MORVANE_NODE_MEMBERS(T) \
  T();                          \
  T(const T&);                  \
  T(T&&) noexcept;              \
  T& operator=(const T&);       \
  T& operator=(T&&) noexcept;   \
  ~T()
// The same for the nodes of an item (visibility, fields, variants, data, derive inputs, impl
// items), which are moved and never copied: their copies are deleted, so nothing compiles a
// copy of a whole item.
#define MORVANE_ITEM_NODE_MEMBERS(T) \
  T();                               \
  T(const T&) = delete;              \
  T(T&&) noexcept;                   \
  T& operator=(const T&) = delete;   \
  T& operator=(T&&) noexcept;        \
  ~T()

// Their definitions, for the source that defines a node's members.
#define MORVANE_DEFAULT_NODE_MEMBERS(T)    \
  T::T() = default;                        \
  T::T(const T&) = default;                \
  T::T(T&&) noexcept = default;            \
  T& T::operator=(const T& other) {        \
    if (this != &other) *this = T(other);  \
    return *this;                          \
  }                                        \
  T& T::operator=(T&&) noexcept = default; \
  T::~T() = default
#define MORVANE_DEFAULT_ITEM_NODE_MEMBERS(T) \
  T::T() = default;                          \
  T::T(T&&) noexcept = default;              \
  T& T::operator=(T&&) noexcept = default;   \
  T::~T() = default

// Two punctuation characters read as one operator, such as `::` or `->` (the first joint).
struct Punct2 {
  Punct first{':', Spacing::Joint, Span()};
  Punct second{':', Spacing::Alone, Span()};

  // A new operator, both characters at `span`.
  static Punct2 make(char a, char b, Span span = Span::call_site()) {
    return {Punct(a, Spacing::Joint, span), Punct(b, Spacing::Alone, span)};
  }
  Span span() const { return first.span(); }
  void to_tokens(TokenStream& out) const;
};

void append(TokenStream& out, const Punct& p);
void append(TokenStream& out, const Ident& i);
void append(TokenStream& out, const Punct2& p);

// The storage of a list of nodes of one type: a buffer that grows by doubling, told how to
// move, copy and drop its elements by a table of three functions (`NodeOps<T>`). Growing,
// copying and dropping are this one class, compiled once in `syntax/ast/node.cpp`, where a
// `std::vector` of each node type compiles its own few dozen functions (allocation, relocation
// and destruction helpers) in every source that holds one. `Punctuated` drops its values
// itself, inline, where their type is known; the table's `destroy` serves `clear` and
// assignment. Elements are contiguous, so a list is still a span of its values.
class NodeBuffer {
 public:
  // What the buffer needs of its element type; `copy` is null for a type without copies,
  // whose buffers are never copied.
  struct ElementOps {
    std::size_t size;
    void (*relocate)(void* to, void* from, std::size_t count) noexcept;
    void (*copy)(void* to, const void* from);
    void (*destroy)(void* at, std::size_t count) noexcept;
  };

  explicit NodeBuffer(const ElementOps& ops) : ops_(&ops) {}
  NodeBuffer(const NodeBuffer& other);
  // A move, and the drop of a buffer that never held anything (most lists are empty), are
  // inline; the rest is out of line.
  NodeBuffer(NodeBuffer&& other) noexcept
      : ops_(other.ops_),
        data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  NodeBuffer& operator=(const NodeBuffer& other);
  NodeBuffer& operator=(NodeBuffer&& other) noexcept {
    if (this != &other) {
      if (data_) release();
      ops_ = other.ops_;
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~NodeBuffer() {
    if (data_) release();
  }

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  // The place of one more element, for the caller to construct it in; then `commit`.
  void* slot() {
    if (size_ == capacity_) grow();
    return static_cast<char*>(data_) + std::size_t{size_} * ops_->size;
  }
  void commit() { ++size_; }
  // After the holder dropped the elements itself: the buffer only frees its room.
  void forget() { size_ = 0; }
  // Drops every element (the room stays).
  void clear() noexcept {
    if (size_) destroy_all();
  }

 private:
  // Doubles the room, moving the elements over.
  void grow();
  void destroy_all() noexcept;
  // Drops the elements and frees the room (`data_` is not null); the buffer is left empty.
  void release() noexcept;

  const ElementOps* ops_;
  void* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

// The table of `T` for a `NodeBuffer`.
template <class T>
struct NodeOps {
  static_assert(alignof(T) <= alignof(std::max_align_t), "a node buffer is plainly aligned");
  static void relocate(void* to, void* from, std::size_t count) noexcept {
    T* dst = static_cast<T*>(to);
    T* src = static_cast<T*>(from);
    for (std::size_t i = 0; i < count; ++i) {
      new (dst + i) T(std::move(src[i]));
      src[i].~T();
    }
  }
  static void copy(void* to, const void* from) { new (to) T(*static_cast<const T*>(from)); }
  static void destroy(void* at, std::size_t count) noexcept {
    T* p = static_cast<T*>(at);
    for (std::size_t i = 0; i < count; ++i) p[i].~T();
  }
  // `copy`, only for a type that has copies (nodes of an item have none).
  static constexpr auto copy_function() {
    if constexpr (std::is_copy_constructible_v<T>) {
      return &copy;
    } else {
      return static_cast<void (*)(void*, const void*)>(nullptr);
    }
  }
  static constexpr NodeBuffer::ElementOps ops{sizeof(T), &relocate, copy_function(), &destroy};
};

// Values separated by punctuation: `a, b, c` or `a + b +`. The separators are kept with their
// spans. Invariant: `puncts().size()` is `size()` or `size() - 1`; equal means a trailing
// separator.
template <class T, class P = Punct>
class Punctuated {
 public:
  Punctuated() = default;
  // A list of values without copies (the nodes of an item) is never copied: its holder has
  // none either.
  Punctuated(const Punctuated&) = default;
  Punctuated(Punctuated&&) noexcept = default;
  // A copy, then a move: the separators' vector's own copy assignment is not compiled.
  Punctuated& operator=(const Punctuated& other) {
    if (this != &other) *this = Punctuated(other);
    return *this;
  }
  Punctuated& operator=(Punctuated&&) noexcept = default;
  // The values are dropped here, where their type is known, not through the buffer's table.
  ~Punctuated() {
    T* values = data();
    for (std::size_t i = 0, n = size(); i < n; ++i) values[i].~T();
    values_.forget();
  }
  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.size() == 0; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  std::span<const T> values() const { return {data(), size()}; }
  std::span<T> values_mut() { return {data(), size()}; }
  std::span<const P> puncts() const { return {puncts_.data(), puncts_.size()}; }
  // The separator after value `i`, if there is one.
  const P* punct_after(std::size_t i) const { return i < puncts_.size() ? &puncts_[i] : nullptr; }

  bool trailing_punct() const { return !empty() && puncts_.size() == size(); }
  bool empty_or_trailing() const { return empty() || trailing_punct(); }

  // Appends a value; the previous value must already be followed by a separator.
  void push_value(T value) {
    new (values_.slot()) T(std::move(value));
    values_.commit();
  }
  // The same with a default value, returned for a parser to fill in place.
  T& emplace_value() {
    T* value = new (values_.slot()) T();
    values_.commit();
    return *value;
  }
  // Appends a separator after the last value.
  void push_punct(P punct) { puncts_.emplace_back(std::move(punct)); }
  // Appends a value, first adding `separator` after the previous value when it has none.
  void push(T value, P separator) {
    if (!empty() && puncts_.size() < size()) puncts_.emplace_back(std::move(separator));
    push_value(std::move(value));
  }
  void clear() {
    values_.clear();
    puncts_.clear();
  }

  // Values and separators in order. `T` must have `to_tokens(TokenStream&) const`.
  void to_tokens(TokenStream& out) const {
    for (std::size_t i = 0; i < size(); ++i) {
      data()[i].to_tokens(out);
      if (i < puncts_.size()) append(out, puncts_[i]);
    }
  }

 private:
  T* data() const { return static_cast<T*>(values_.data()); }

  NodeBuffer values_{NodeOps<T>::ops};
  std::vector<P> puncts_;
};

// `'a`: the joint `'` and the identifier, as the host's tokens spell a lifetime.
struct Lifetime {
  Punct apostrophe{'\'', Spacing::Joint, Span()};
  Ident ident{Symbol(), Span()};

  // A new lifetime `'name` at `span`.
  static Lifetime make(std::string_view name, Span span = Span::call_site());
  Span span() const { return apostrophe.span(); }
  void to_tokens(TokenStream& out) const;
  // Same name (spans not compared).
  friend bool operator==(const Lifetime& a, const Lifetime& b) { return a.ident == b.ident; }
};

// The leaves of the tree are plain records of tokens, with no special members of their own: a
// node that holds them (or optionals of them) copies and drops them as bytes.
static_assert(std::is_trivially_copyable_v<Punct2> && std::is_trivially_copyable_v<Lifetime>,
              "a leaf of the syntax tree should stay a plain record");

struct Type;
struct Expr;
struct Path;
struct GenericArgument;
struct AngleBracketedGenericArguments;
struct GenericParam;
struct LifetimeParam;
struct TypeParamBound;

// Any node as a new stream.
template <class T>
TokenStream to_token_stream(const T& node) {
  TokenStream out;
  node.to_tokens(out);
  return out;
}

}  // namespace morvane::syntax
