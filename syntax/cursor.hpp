// A flat, immutable token buffer and a cheap cursor over it: what every parse reads through.
//
// `TokenBuffer` flattens a token stream once into a vector of entries. A group becomes an entry
// that knows the index of its matching end entry, then its content, then that end entry, so a
// cursor can skip a whole group in one step and can tell where the group it is inside ends. The
// entries point at the trees of the stream the buffer keeps alive: building a buffer copies no
// token, and flattening uses an explicit stack, so any depth of nesting is safe.
//
// `Cursor` is two pointers (the current entry and the end of the current scope). Every step
// returns the token and the cursor after it, and never changes the cursor it was called on, so
// backtracking is copying a cursor. None-delimited groups (what macro expansion wraps around a
// substituted fragment) are looked through by every step except `group(Delimiter::None)`,
// which sees them: a parser that must treat such a group as one unit (a type in type position)
// asks for it first.
//
// At the end of a scope the cursor's `span()` is the span of the close delimiter of the group
// being read (or the buffer's end span at the end of the whole stream): errors such as
// "unexpected end of input" then point at the place where more input was expected.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "syntax/token.hpp"

namespace morvane::syntax {

// The three spans of a delimited group as written.
struct DelimSpan {
  Span whole;
  Span open;
  Span close;

  static DelimSpan of(const Group& g) { return {g.span(), g.span_open(), g.span_close()}; }
  static DelimSpan at(Span span) { return {span, span, span}; }
  // A group with these spans around `stream`.
  Group make(Delimiter delimiter, TokenStream stream) const {
    return Group(delimiter, std::move(stream), whole, open, close);
  }
};

class Cursor;

class TokenBuffer {
 public:
  // `end_span` is where the end of the whole stream is reported; the call site by default.
  explicit TokenBuffer(TokenStream stream, Span end_span = Span::call_site());
  TokenBuffer(const TokenBuffer&) = delete;
  TokenBuffer& operator=(const TokenBuffer&) = delete;

  Cursor begin() const;
  const TokenStream& stream() const { return stream_; }

  struct Entry {
    enum class Kind : std::uint8_t { Token, Group, End };
    Kind kind;
    // Group: index of its end entry. End: index of its group entry, or `kNoGroup` for the
    // end of the whole stream.
    std::uint32_t link;
    // The tree of a token or group entry; for an end entry, the group it closes (or null).
    const TokenTree* tree;
  };
  static constexpr std::uint32_t kNoGroup = 0xffffffffu;

 private:
  friend class Cursor;
  TokenStream stream_;
  std::vector<Entry> entries_;
  Span end_span_;
};

struct GroupStep;

class Cursor {
 public:
  Cursor() = default;

  // True at the end of the current scope (the content of the group being read).
  bool eof() const { return ignore_none() == scope_; }

  // Steps; each returns none when the next token is not of that kind.
  std::optional<std::pair<Ident, Cursor>> ident() const;
  std::optional<std::pair<Punct, Cursor>> punct() const;
  std::optional<std::pair<Literal, Cursor>> literal() const;
  // Any one token tree (a group counts as one); the tree lives as long as the buffer.
  std::optional<std::pair<const TokenTree*, Cursor>> token_tree() const;

  // A group of the given delimiter: the cursor at its content, the group, and the cursor after
  // it. With `Delimiter::None` it finds a none-delimited group instead of looking through it.
  std::optional<GroupStep> group(Delimiter delimiter) const;
  // A group of any delimiter other than none.
  std::optional<GroupStep> any_group() const;

  // The cursor past the next token tree; the same cursor at the end of the scope.
  Cursor skip() const;

  // The span of the next token, or of the end of the scope (see the file comment).
  Span span() const;
  // The next token tree, looking through none-delimited groups; null at the end.
  const TokenTree* peek_tree() const;

  // Identity of positions: two cursors of one buffer are equal at the same entry.
  friend bool operator==(const Cursor& a, const Cursor& b) { return a.ptr_ == b.ptr_; }
  // Entry distance between two cursors of one buffer (for "did this parse move").
  std::ptrdiff_t offset() const { return ptr_ - base_; }

 private:
  friend class TokenBuffer;
  using Entry = TokenBuffer::Entry;
  Cursor(const TokenBuffer* buffer, const Entry* ptr, const Entry* scope);
  // The cursor at `ptr` in the same scope, past any end entries of transparent groups.
  Cursor make(const Entry* ptr) const;
  // Entries of none-delimited groups at the cursor, entered.
  const Entry* ignore_none() const;

  const TokenBuffer* buffer_ = nullptr;
  const Entry* base_ = nullptr;
  const Entry* ptr_ = nullptr;
  const Entry* scope_ = nullptr;
};

// What `Cursor::group` returns: the cursor at the group's content, the group, and the cursor
// after it.
struct GroupStep {
  Cursor inside;
  const Group* group;
  Cursor next;
};

inline Cursor TokenBuffer::begin() const {
  return Cursor(this, entries_.data(), entries_.data() + entries_.size() - 1);
}

}  // namespace morvane::syntax
