// An owning pointer that copies deeply: how a syntax-tree node holds a node of its own kind.
#pragma once

#include <utility>

namespace morvane::memory {

// Owns one `T` or nothing; a copy copies the `T`.
template <class T>
class Box {
 public:
  Box() = default;
  Box(T value) : p_(new T(std::move(value))) {}
  // A new default `T` in this box, whose value (if any) is dropped, for a parser to fill.
  T& emplace() {
    reset();
    p_ = new T();
    return *p_;
  }
  Box(const Box& o) : p_(o.p_ ? new T(*o.p_) : nullptr) {}
  Box(Box&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Box& operator=(const Box& o) {
    if (this != &o) Box(o).swap(*this);
    return *this;
  }
  Box& operator=(Box&& o) noexcept {
    Box(std::move(o)).swap(*this);
    return *this;
  }
  ~Box() { delete p_; }

  explicit operator bool() const { return p_ != nullptr; }
  bool has_value() const { return p_ != nullptr; }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_; }
  const T* operator->() const { return p_; }
  T* get() { return p_; }
  const T* get() const { return p_; }
  void reset() { delete std::exchange(p_, nullptr); }
  void swap(Box& o) noexcept { std::swap(p_, o.p_); }

 private:
  T* p_ = nullptr;
};

}  // namespace morvane::memory
