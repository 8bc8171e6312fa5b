// A flat, immutable token buffer and a cheap cursor over it: what every parse reads through.
//
// `TokenBuffer` flattens a token stream once into an array of entries. A group
// becomes an entry that knows the index of its matching end entry, then its content, then that end
// entry, so a cursor can skip a whole group in one step and can tell where the group it is inside
// ends. The entries point at the trees of the stream the buffer keeps alive: building a buffer
// copies no token, and flattening uses an explicit stack, so any depth of nesting is safe.
//
// `Cursor` is two pointers (the current entry and the end entry of the current scope), so it
// is copied in two registers wherever the parser peeks and steps. Every step
// returns the token and the cursor after it, and never changes the cursor it was called on, so
// backtracking is copying a cursor. None-delimited groups (what macro expansion wraps around a
// substituted fragment) are looked through by every step except `group(Delimiter::None)`,
// which sees them: a parser that must treat such a group as one unit (a type in type position)
// asks for it first.
//
// At the end of a scope the cursor's `span()` is the span of the close delimiter of the group
// being read (or the buffer's end span at the end of the whole stream): errors such as
// "unexpected end of input" then point at the place where more input was expected.
//
// Invariant: a cursor's entry is never past its scope's end entry, and that end entry is of
// kind `End` (a default cursor's both pointers are at one static end entry). So a test of the
// entry's kind for a token or a group needs no test for the end of the scope first: at the end
// it sees `End`, which is neither.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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
  ~TokenBuffer();

  Cursor begin() const;
  const TokenStream& stream() const { return stream_; }

  // The nesting state of the parse reading this buffer (see `ParseStream::enter_nested`): the
  // levels entered, and the lowest address of the native stack the parse may reach (stacks
  // grow down on every platform the engine builds for). It lives here, where every
  // stream over the buffer can reach it without sharing ownership; so a buffer is read by one
  // parse at a time, as every buffer is a local of the parse.
  struct Nesting {
    int depth = 0;
    std::uintptr_t stack_limit = 0;
  };
  Nesting* nesting() const { return &nesting_; }

  struct Entry {
    // The token kinds are told apart here, and a none-delimited group from the others, so that
    // the parser's commonest tests (is the next token a `,`? an identifier?) read the entry and
    // not the tree behind it.
    // The first four in the order of `TokenTree::Kind`, so a tree's kind is its entry's kind
    // but for a none-delimited group.
    enum class Kind : std::uint8_t { Group, Ident, Punct, Literal, NoneGroup, End };
    Kind kind;
    // Group: the distance to its end entry (so a cursor needs no base pointer to find it).
    // The end of the whole stream: the index of the span its end is reported at (a cursor
    // needs no pointer to the buffer to find it). Other end entries: unused.
    std::uint32_t link;
    // The tree of a token or group entry; for an end entry, the group it closes (or null).
    const TokenTree* tree;

    bool is_group() const { return kind == Kind::Group || kind == Kind::NoneGroup; }
  };

 private:
  friend class Cursor;

  TokenStream stream_;
  std::vector<Entry> entries_;  // never changed once made, so cursors may point into it
  mutable Nesting nesting_;
};

struct GroupStep;

class Cursor {
 public:
  // At the end of an empty scope.
  Cursor() : ptr_(&kNothing), scope_(&kNothing) {}

  // True at the end of the current scope (the content of the group being read).
  bool eof() const { return ignore_none() == scope_; }

  // Steps; each returns none when the next token is not of that kind.
  std::optional<std::pair<Ident, Cursor>> ident() const;
  std::optional<std::pair<Punct, Cursor>> punct() const;
  std::optional<std::pair<Literal, Cursor>> literal() const;

  // The next token when it is of that kind, else null (the token lives as long as the buffer),
  // and the cursor after such a token: the same steps split in two, for the parser's peeks,
  // which test far more often than they step and need no copy of the token to test it.
  const Ident* peek_ident() const {
    const Entry* p = peek_entry(Entry::Kind::Ident);
    return p ? p->tree->ident() : nullptr;
  }
  const Punct* peek_punct() const {
    const Entry* p = peek_entry(Entry::Kind::Punct);
    return p ? p->tree->punct() : nullptr;
  }
  const Literal* peek_literal() const {
    const Entry* p = peek_entry(Entry::Kind::Literal);
    return p ? p->tree->literal() : nullptr;
  }
  // Only after one of the three found a token.
  Cursor after_token() const { return make(ignore_none() + 1); }
  // The next group when it is of `delimiter` (with `Delimiter::None`: a none-delimited group,
  // not looked through), else null: the test of `group` without its step.
  const Group* peek_group(Delimiter delimiter) const {
    const Entry* p = delimiter == Delimiter::None ? ptr_ : ignore_none();
    if (!p->is_group()) return nullptr;  // the scope's end entry is no group
    const Group* g = p->tree->group();
    return g->delimiter() == delimiter ? g : nullptr;
  }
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

  // Identity of positions: two cursors of one buffer are equal at the same entry.
  friend bool operator==(const Cursor& a, const Cursor& b) { return a.ptr_ == b.ptr_; }
  // Order of positions of one buffer: `a` is at an earlier entry than `b`.
  friend bool operator<(const Cursor& a, const Cursor& b) { return a.ptr_ < b.ptr_; }

 private:
  friend class TokenBuffer;
  using Entry = TokenBuffer::Entry;
  Cursor(const Entry* ptr, const Entry* scope);
  // The scope of a default cursor.
  static const Entry kNothing;
  // The cursor at `ptr` in the same scope, past any end entries of transparent groups.
  Cursor make(const Entry* ptr) const {
    // The kind first: nearly every step lands on a token, which this one test tells.
    while (ptr->kind == Entry::Kind::End && ptr != scope_) ++ptr;
    Cursor c = *this;
    c.ptr_ = ptr;
    return c;
  }
  // Entries of none-delimited groups at the cursor, entered. Inline for the common case of
  // no such group.
  const Entry* ignore_none() const {
    if (ptr_->kind == Entry::Kind::NoneGroup) [[unlikely]]  // never so at the scope's end
      return enter_none_groups();
    return ptr_;
  }
  const Entry* enter_none_groups() const;
  // The next entry when it is of `kind` (a token kind, so never the scope's end), else null.
  const Entry* peek_entry(Entry::Kind kind) const {
    const Entry* p = ignore_none();
    return p->kind == kind ? p : nullptr;
  }

  const Entry* ptr_;
  const Entry* scope_;
};

// What `Cursor::group` returns: the cursor at the group's content, the group, and the cursor
// after it.
struct GroupStep {
  Cursor inside;
  const Group* group;
  Cursor next;
};

inline std::optional<std::pair<Ident, Cursor>> Cursor::ident() const {
  if (const Ident* i = peek_ident()) return std::make_pair(*i, after_token());
  return std::nullopt;
}

inline std::optional<std::pair<Punct, Cursor>> Cursor::punct() const {
  if (const Punct* p = peek_punct()) return std::make_pair(*p, after_token());
  return std::nullopt;
}

inline std::optional<std::pair<Literal, Cursor>> Cursor::literal() const {
  if (const Literal* l = peek_literal()) return std::make_pair(*l, after_token());
  return std::nullopt;
}

inline Cursor TokenBuffer::begin() const {
  return Cursor(entries_.data(), entries_.data() + entries_.size() - 1);
}

}  // namespace morvane::syntax
