// The token model: what the host compiler hands a derive and takes back.
//
// `Ident`, `Punct` and `Literal` are small trivially copyable values (text interned as a
// `Symbol`, position as a `Span`). A `Group` holds a delimiter, its stream and three spans: the
// whole group, its opening and its closing delimiter. A `TokenStream` is a shared, immutable
// array of trees: copying one is a reference-count increment, and changing one that is shared
// first copies its top level (copy on write). Streams are destroyed without recursion, so
// arbitrarily deep nesting cannot exhaust the stack. How a stream stores its trees is its own
// (token.cpp).
//
// Literals hold their text exactly as written, suffix included. New literals are made only by
// the named constructors, which write the text as the compiler's `proc_macro::Literal`
// constructors do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "syntax/span.hpp"
#include "syntax/symbol.hpp"

namespace morvane::syntax {

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

// The kind of a token tree (`TokenTree::Kind`). Each of the four tree classes keeps its kind as
// its first member, so a `TokenTree`, a union of the four, reads its kind from whichever one it
// holds (a common initial member of standard-layout classes may be read through any of them)
// and needs no tag of its own: a tree is the size of the largest class, with no tag word
// beside it, and a derive's output takes that much less memory to write and to walk again
// when it dies.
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
  [[maybe_unused]] TreeKind kind_ = TreeKind::Ident;
  bool raw_ = false;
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
  [[maybe_unused]] TreeKind kind_ = TreeKind::Literal;
  Span span_;
  Symbol text_;
};

class TokenTree;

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
  TokenStream(TokenStream&& other) noexcept : storage_(std::exchange(other.storage_, nullptr)) {}
  TokenStream& operator=(const TokenStream& other) noexcept;
  TokenStream& operator=(TokenStream&& other) noexcept;
  // Inline, so that the many empty and moved-from streams in syntax nodes cost one test.
  ~TokenStream() {
    if (storage_) release(storage_);
  }

  bool empty() const { return size() == 0; }
  std::size_t size() const;
  const TokenTree& operator[](std::size_t i) const;
  const TokenTree* begin() const;
  const TokenTree* end() const;
  const TokenTree& front() const;
  const TokenTree& back() const;

  // Changing operations copy the top level first if the trees are shared.
  void push_back(const TokenTree& tree);
  void push_back(TokenTree&& tree);
  void extend(const TokenStream& other);
  // Room for at least `n` trees in all.
  void reserve(std::size_t n);
  // Mutable access to the trees (copies first if shared).
  std::span<TokenTree> make_mut();

  // Whether two streams share the same trees (a cheap identity test, not equality).
  bool shares_with(const TokenStream& other) const { return storage_ == other.storage_; }

 private:
  // The reference count, the size and the capacity, followed by the trees (token.cpp).
  struct Storage;
  // Drops one reference; the last one destroys the trees, and every group stream that only
  // they held, without recursion.
  static void release(Storage* storage) noexcept;
  // Makes the trees this stream's own, with room for at least `capacity` trees.
  void own_with_capacity(std::size_t capacity);
  // Makes the trees this stream's own with room for `extra` more, growing geometrically.
  void make_room(std::size_t extra);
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

// A union of the four tree classes, each of which carries its kind (see `TreeKind`), so the
// tree needs no tag beside the union.
class TokenTree {
 public:
  using Kind = TreeKind;

  TokenTree(Group group) noexcept { new (&group_) Group(std::move(group)); }
  TokenTree(Ident ident) noexcept : ident_(ident) {}
  TokenTree(Punct punct) noexcept : punct_(punct) {}
  TokenTree(Literal literal) noexcept : literal_(literal) {}
  TokenTree(const TokenTree& other) noexcept { construct(other); }
  TokenTree(TokenTree&& other) noexcept { construct(std::move(other)); }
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
      construct(std::move(other));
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
    switch (kind()) {
      case Kind::Group:
        return group_.set_span(span);
      case Kind::Ident:
        return ident_.set_span(span);
      case Kind::Punct:
        return punct_.set_span(span);
      default:
        return literal_.set_span(span);
    }
  }

 private:
  // Makes this (raw storage) a copy of `other`, or takes its group's stream when moved from.
  template <class Tree>
  void construct(Tree&& other) noexcept {
    switch (other.kind()) {
      case Kind::Group:
        new (&group_) Group(std::forward<Tree>(other).group_);
        break;
      case Kind::Ident:
        new (&ident_) Ident(other.ident_);
        break;
      case Kind::Punct:
        new (&punct_) Punct(other.punct_);
        break;
      default:
        new (&literal_) Literal(other.literal_);
    }
  }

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

inline const TokenTree& TokenStream::operator[](std::size_t i) const { return begin()[i]; }
inline const TokenTree* TokenStream::end() const { return begin() + size(); }
inline const TokenTree& TokenStream::front() const { return begin()[0]; }
inline const TokenTree& TokenStream::back() const { return begin()[size() - 1]; }

}  // namespace morvane::syntax
