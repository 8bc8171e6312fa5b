// Flattening a stream into the buffer, and the cursor's steps.
//
// Layout of the entries: a token is one entry; a group is its group entry, its content, and
// its end entry; the whole stream is followed by one end entry without a group. A cursor's
// scope is the end entry of the group it reads (or the final end entry). Every step lands on
// `make`, which moves past the end entries of none-delimited groups that were entered
// transparently, so the end of such a group is never seen as the end of anything.
#include "syntax/cursor.hpp"

#include <cstdint>
#include <vector>

namespace morvane::syntax {

namespace {

using Entry = TokenBuffer::Entry;

static_assert(static_cast<int>(Entry::Kind::Group) == static_cast<int>(TokenTree::Kind::Group) &&
              static_cast<int>(Entry::Kind::Ident) == static_cast<int>(TokenTree::Kind::Ident) &&
              static_cast<int>(Entry::Kind::Punct) == static_cast<int>(TokenTree::Kind::Punct) &&
              static_cast<int>(Entry::Kind::Literal) == static_cast<int>(TokenTree::Kind::Literal));

}  // namespace

TokenBuffer::TokenBuffer(TokenStream stream, Span end_span) : stream_(std::move(stream)) {
  // One walk with a stack of its own, so any depth of nesting is safe. A group's entry is
  // written when the walk enters it, and its link when the walk leaves it.
  struct Frame {
    const TokenTree* next;
    const TokenTree* end;
    std::uint32_t group_entry;  // `kNoGroup` for the whole stream
    const TokenTree* group_tree;
  };
  constexpr std::uint32_t kNoGroup = UINT32_MAX;
  const auto index_of_next = [&] { return static_cast<std::uint32_t>(entries_.size()); };
  entries_.reserve(stream_.size() + 1);
  std::vector<Frame> stack{{stream_.begin(), stream_.end(), kNoGroup, nullptr}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.end) {
      if (top.group_entry == kNoGroup) {
        entries_.push_back({Entry::Kind::End, end_span.index(), nullptr});
      } else {
        entries_[top.group_entry].link = index_of_next() - top.group_entry;
        entries_.push_back({Entry::Kind::End, 0, top.group_tree});
      }
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = *top.next++;
    const Group* group = tree.group();
    if (!group) {
      // A token's entry kind is its tree's kind.
      entries_.push_back({static_cast<Entry::Kind>(tree.kind()), 0, &tree});
      continue;
    }
    const std::uint32_t at = index_of_next();
    entries_.push_back(
        {group->delimiter() == Delimiter::None ? Entry::Kind::NoneGroup : Entry::Kind::Group, 0,
         &tree});
    stack.push_back({group->stream().begin(), group->stream().end(), at, &tree});
  }
}

TokenBuffer::~TokenBuffer() = default;

const TokenBuffer::Entry Cursor::kNothing = {Entry::Kind::End, 0, nullptr};

Cursor::Cursor(const Entry* ptr, const Entry* scope) : ptr_(ptr), scope_(scope) {
  *this = make(ptr);
}

const Cursor::Entry* Cursor::enter_none_groups() const {
  const Entry* p = ptr_;
  while (p != scope_ && p->kind == Entry::Kind::NoneGroup) {
    ++p;
    // An empty none group: its end entry follows at once; move past it and go on.
    while (p != scope_ && p->kind == Entry::Kind::End) ++p;
  }
  return p;
}

std::optional<std::pair<const TokenTree*, Cursor>> Cursor::token_tree() const {
  const Entry* p = ptr_;
  if (p == scope_) return std::nullopt;
  if (p->is_group()) return std::make_pair(p->tree, make(p + p->link + 1));
  return std::make_pair(p->tree, make(p + 1));
}

std::optional<GroupStep> Cursor::group(Delimiter delimiter) const {
  const Entry* p = delimiter == Delimiter::None ? ptr_ : ignore_none();
  if (!p->is_group()) return std::nullopt;
  const Group* g = p->tree->group();
  if (g->delimiter() != delimiter) return std::nullopt;
  const Entry* end = p + p->link;
  Cursor inside = *this;
  inside.scope_ = end;
  inside = inside.make(p + 1);
  return GroupStep{inside, g, make(end + 1)};
}

std::optional<GroupStep> Cursor::any_group() const {
  const Entry* p = ignore_none();
  if (!p->is_group()) return std::nullopt;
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
  if (p != scope_) return p->tree->span();
  if (p->tree) return p->tree->group()->span_close();
  return Span::from_index(p->link);  // the end of the whole stream (or of nothing)
}

}  // namespace morvane::syntax
