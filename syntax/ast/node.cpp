// The building blocks' printers, and the node buffer of every list.
#include "syntax/ast/node.hpp"

#include <new>
#include <utility>

namespace morvane::syntax {

NodeBuffer::NodeBuffer(const NodeBuffer& other) : NodeBuffer(*other.ops_) {
  // Delegated: once the empty buffer is made, a copy that fails part way is dropped by the
  // destructor, the elements made so far with it.
  if (other.size_ == 0) return;
  data_ = ::operator new(other.size_ * ops_->size);
  capacity_ = other.size_;
  const char* from = static_cast<const char*>(other.data_);
  for (std::uint32_t i = 0; i < other.size_; ++i) {
    ops_->copy(static_cast<char*>(data_) + i * ops_->size, from + i * ops_->size);
    ++size_;
  }
}

NodeBuffer& NodeBuffer::operator=(const NodeBuffer& other) {
  if (this != &other) *this = NodeBuffer(other);
  return *this;
}

void NodeBuffer::grow() {
  // From one: most lists (a path's segments, a segment's arguments) hold one value.
  const std::uint32_t capacity = capacity_ ? capacity_ * 2 : 1;
  void* grown = ::operator new (std::size_t{capacity} * ops_->size);
  if (size_) ops_->relocate(grown, data_, size_);
  ::operator delete(data_);
  data_ = grown;
  capacity_ = capacity;
}

void NodeBuffer::destroy_all() noexcept {
  ops_->destroy(data_, size_);
  size_ = 0;
}

void NodeBuffer::release() noexcept {
  clear();
  ::operator delete(data_);
  data_ = nullptr;
  capacity_ = 0;
}

void append(TokenStream& out, const Punct& p) { out.push_back(p); }
void append(TokenStream& out, const Ident& i) { out.push_back(i); }
void append(TokenStream& out, const Punct2& p) { p.to_tokens(out); }

void Punct2::to_tokens(TokenStream& out) const {
  out.push_back(first);
  out.push_back(second);
}

Lifetime Lifetime::make(std::string_view name, Span span) {
  return {Punct('\'', Spacing::Joint, span), Ident(name, span)};
}

void Lifetime::to_tokens(TokenStream& out) const {
  out.push_back(apostrophe);
  out.push_back(ident);
}

}  // namespace morvane::syntax
