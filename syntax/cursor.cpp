// Flattening a stream into the buffer, and the cursor's steps.
//
// Layout of the entries: a token is one entry; a group is its group entry, its content, and
// its end entry; the whole stream is followed by one end entry without a group. A cursor's
// scope is the end entry of the group it reads (or the final end entry). Every step lands on
// `make`, which moves past the end entries of none-delimited groups that were entered
// transparently, so the end of such a group is never seen as the end of anything.
#include "syntax/cursor.hpp"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>


namespace morvane::syntax {

namespace {

using Entry = TokenBuffer::Entry;

static_assert(static_cast<int>(Entry::Kind::Group) == static_cast<int>(TokenTree::Kind::Group) &&
              static_cast<int>(Entry::Kind::Ident) == static_cast<int>(TokenTree::Kind::Ident) &&
              static_cast<int>(Entry::Kind::Punct) == static_cast<int>(TokenTree::Kind::Punct) &&
              static_cast<int>(Entry::Kind::Literal) == static_cast<int>(TokenTree::Kind::Literal));

// A stack whose first levels need no allocation: real token trees nest a few levels deep, and
// a buffer is built for every attribute, so the flattening should not allocate for its stack;
// deeper levels (any depth is allowed) go to the heap.
template <class T>
class SmallStack {
 public:
  bool empty() const { return size_ == 0; }
  T& back() { return size_ <= kInline ? inline_[size_ - 1] : more_.back(); }
  void push(const T& value) {
    if (size_ < kInline) {
      inline_[size_] = value;
    } else {
      more_.push_back(value);
    }
    ++size_;
  }
  void pop() {
    if (size_ > kInline) more_.pop_back();
    --size_;
  }

 private:
  static constexpr std::size_t kInline = 16;
  T inline_[kInline];
  std::vector<T> more_;
  std::size_t size_ = 0;
};

}  // namespace

TokenBuffer::TokenBuffer(TokenStream stream, Span end_span) : stream_(std::move(stream)) {
  // Room is claimed level by level, in the one walk that writes the entries: a level's trees
  // and its end entry are claimed when the walk enters it (a group's stream knows its size),
  // so the claim never falls short of what is written, and it is tested once per group, not
  // per tree, and with no walk ahead to count the entries first. A claim past the room moves
  // the entries written so far (plain values) to a block with room to spare.
  entries_ = inline_;
  std::size_t claimed = stream_.size() + 1;
  auto claim = [&](std::size_t written) {
    if (claimed <= capacity_) return;
    const std::size_t room = claimed + claimed / 2;
    auto* block = static_cast<Entry*>(::operator new(room * sizeof(Entry)));
    std::memcpy(static_cast<void*>(block), entries_, written * sizeof(Entry));
    if (entries_ != inline_) ::operator delete(entries_);
    entries_ = block;
    capacity_ = room;
  };
  claim(0);
  // Depth-first with an explicit stack of (next tree, end of the trees, group entry index).
  // The trees of one level are written in a tight inner loop, into a local cursor of the
  // entries; a group suspends its level and starts the group's.
  struct Frame {
    const TokenTree* next;
    const TokenTree* end;
    std::uint32_t group_entry;
    const TokenTree* group_tree;
  };
  Entry* out = entries_;
  static_assert(offsetof(Entry, kind) == 0 && offsetof(Entry, tree) == sizeof(std::uint64_t) &&
                std::is_trivially_copyable_v<Entry>);
  constexpr int kKindShift = std::endian::native == std::endian::little ? 0 : 56;
  auto index_of = [&](const Entry* e) { return static_cast<std::uint32_t>(e - entries_); };
  // A failed allocation leaves no block behind (the destructor does not run).
  try {
    SmallStack<Frame> stack;
    constexpr std::uint32_t kNoGroup = 0xffffffffu;
    stack.push({stream_.begin(), stream_.end(), kNoGroup, nullptr});
    while (!stack.empty()) {
      Frame& top = stack.back();
      const TokenTree* next = top.next;
      const TokenTree* group = nullptr;
      while (next != top.end) {
        const TokenTree& tree = *next++;
        auto kind = static_cast<Entry::Kind>(tree.kind());  // a token's entry kind is its kind
        if (kind != Entry::Kind::Group) [[likely]] {
          // The entry's first word (the kind in its first byte, padding and a zero link) as
          // one integer's bytes: one store, where compilers write the members one by one (an
          // entry is trivially copyable, so its bytes are its value).
          const std::uint64_t head = static_cast<std::uint64_t>(kind) << kKindShift;
          std::memcpy(static_cast<void*>(out), &head, sizeof head);
          out->tree = &tree;
          ++out;
          continue;
        }
        if (tree.group()->delimiter() == Delimiter::None) kind = Entry::Kind::NoneGroup;
        *out++ = {kind, 0, &tree};
        group = &tree;
        break;
      }
      top.next = next;
      if (group) {
        const TokenStream& inner = group->group()->stream();
        claimed += inner.size() + 1;
        const std::uint32_t group_entry = index_of(out - 1);
        claim(group_entry + 1);
        out = entries_ + group_entry + 1;
        stack.push({inner.begin(), inner.end(), group_entry, group});
        continue;
      }
      std::uint32_t end_index = index_of(out);
      if (top.group_entry != kNoGroup) {
        *out++ = {Entry::Kind::End, 0, top.group_tree};
        entries_[top.group_entry].link = end_index - top.group_entry;
      } else {
        *out++ = {Entry::Kind::End, end_span.index(), nullptr};
      }
      stack.pop();
    }
  } catch (...) {
    if (entries_ != inline_) ::operator delete(entries_);
    throw;
  }
  size_ = static_cast<std::size_t>(out - entries_);
}

TokenBuffer::~TokenBuffer() {
  if (entries_ != inline_) ::operator delete(entries_);
}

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

const TokenTree* Cursor::peek_tree() const {
  const Entry* p = ignore_none();
  return p == scope_ ? nullptr : p->tree;
}

}  // namespace morvane::syntax
