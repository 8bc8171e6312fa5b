// `Owned<T>`: the one object a pointer owns, deleted with it; moved, never copied.
//
// What the engine needs of `std::unique_ptr` (an owner of one object, here always of a class
// with a virtual destructor or of a complete type) without `<memory>`, which brings the
// shared pointers, atomics and streams into every source that includes a header holding one.
#pragma once

#include <cstddef>
#include <utility>

namespace morvane {

template <class T>
class Owned {
 public:
  Owned() = default;
  // Takes `p`, which `new` made.
  explicit Owned(T* p) : p_(p) {}
  Owned(Owned&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(std::exchange(other.p_, nullptr));
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { delete p_; }

  // Deletes what it held and takes `p`.
  void reset(T* p = nullptr) {
    T* old = std::exchange(p_, p);
    delete old;
  }
  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const Owned& owned, std::nullptr_t) { return owned.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace morvane
