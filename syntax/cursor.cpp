// Flattening a stream into the buffer, and the cursor's steps.
//
// Layout of the entries: a token is one entry; a group is its group entry, its content, and
// its end entry; the whole stream is followed by one end entry without a group. A cursor's
// scope is the end entry of the group it reads (or the final end entry). Every step lands on
// `make`, which moves past the end entries of none-delimited groups that were entered
// transparently, so the end of such a group is never seen as the end of anything.
#include "syntax/cursor.hpp"

namespace morvane::syntax {

TokenBuffer::TokenBuffer(TokenStream stream, Span end_span)
    : stream_(std::move(stream)), end_span_(end_span) {
  // Depth-first with an explicit stack of (stream, next index, group entry index).
  struct Frame {
    const TokenStream* stream;
    std::size_t next;
    std::uint32_t group_entry;
    const TokenTree* group_tree;
  };
  std::vector<Frame> stack;
  stack.push_back({&stream_, 0, kNoGroup, nullptr});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.stream->size()) {
      auto end_index = static_cast<std::uint32_t>(entries_.size());
      entries_.push_back({Entry::Kind::End, top.group_entry, top.group_tree});
      if (top.group_entry != kNoGroup) entries_[top.group_entry].link = end_index;
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = (*top.stream)[top.next++];
    if (const Group* g = tree.group()) {
      auto index = static_cast<std::uint32_t>(entries_.size());
      entries_.push_back({Entry::Kind::Group, 0, &tree});
      stack.push_back({&g->stream(), 0, index, &tree});
    } else {
      entries_.push_back({Entry::Kind::Token, 0, &tree});
    }
  }
}

Cursor::Cursor(const TokenBuffer* buffer, const Entry* ptr, const Entry* scope)
    : buffer_(buffer), base_(buffer->entries_.data()), ptr_(ptr), scope_(scope) {
  *this = make(ptr);
}

Cursor Cursor::make(const Entry* ptr) const {
  while (ptr != scope_ && ptr->kind == Entry::Kind::End) ++ptr;
  Cursor c = *this;
  c.ptr_ = ptr;
  return c;
}

const Cursor::Entry* Cursor::ignore_none() const {
  const Entry* p = ptr_;
  while (p != scope_ && p->kind == Entry::Kind::Group &&
         p->tree->group()->delimiter() == Delimiter::None) {
    ++p;
    // An empty none group: its end entry follows at once; move past it and go on.
    while (p != scope_ && p->kind == Entry::Kind::End) ++p;
  }
  return p;
}

std::optional<std::pair<Ident, Cursor>> Cursor::ident() const {
  const Entry* p = ignore_none();
  if (p == scope_ || p->kind != Entry::Kind::Token || !p->tree->is_ident()) return std::nullopt;
  return std::make_pair(*p->tree->ident(), make(p + 1));
}

std::optional<std::pair<Punct, Cursor>> Cursor::punct() const {
  const Entry* p = ignore_none();
  if (p == scope_ || p->kind != Entry::Kind::Token || !p->tree->is_punct()) return std::nullopt;
  return std::make_pair(*p->tree->punct(), make(p + 1));
}

std::optional<std::pair<Literal, Cursor>> Cursor::literal() const {
  const Entry* p = ignore_none();
  if (p == scope_ || p->kind != Entry::Kind::Token || !p->tree->is_literal()) return std::nullopt;
  return std::make_pair(*p->tree->literal(), make(p + 1));
}

std::optional<std::pair<const TokenTree*, Cursor>> Cursor::token_tree() const {
  const Entry* p = ptr_;
  if (p == scope_) return std::nullopt;
  if (p->kind == Entry::Kind::Group) return std::make_pair(p->tree, make(base_ + p->link + 1));
  return std::make_pair(p->tree, make(p + 1));
}

std::optional<GroupStep> Cursor::group(Delimiter delimiter) const {
  const Entry* p = delimiter == Delimiter::None ? ptr_ : ignore_none();
  if (p == scope_ || p->kind != Entry::Kind::Group) return std::nullopt;
  const Group* g = p->tree->group();
  if (g->delimiter() != delimiter) return std::nullopt;
  const Entry* end = base_ + p->link;
  Cursor inside = *this;
  inside.scope_ = end;
  inside = inside.make(p + 1);
  return GroupStep{inside, g, make(end + 1)};
}

std::optional<GroupStep> Cursor::any_group() const {
  const Entry* p = ignore_none();
  if (p == scope_ || p->kind != Entry::Kind::Group) return std::nullopt;
  Delimiter d = p->tree->group()->delimiter();
  Cursor at = *this;
  at.ptr_ = p;
  return at.group(d);
}

Cursor Cursor::skip() const {
  if (auto t = token_tree()) return t->second;
  return *this;
}

Span Cursor::span() const {
  const Entry* p = ptr_;
  if (!p) return Span::call_site();  // a default cursor, over nothing
  if (p != scope_) return p->tree->span();
  if (p->tree) return p->tree->group()->span_close();
  return buffer_ ? buffer_->end_span_ : Span::call_site();
}

const TokenTree* Cursor::peek_tree() const {
  const Entry* p = ignore_none();
  return p == scope_ ? nullptr : p->tree;
}

}  // namespace morvane::syntax
