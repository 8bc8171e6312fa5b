// Whether painting is on: a condition is a function without arguments that answers yes or no.
//
// A `Condition` is the function's address and nothing else, so a style can carry an optional
// one in a pointer (null for none) and `AtomicCondition` can keep one in a single lock-free
// atomic cell. The cell is read with acquire ordering and the function is called after the
// load, so whoever stores a condition (with release ordering) publishes whatever the function
// reads. Nothing is cached: every read calls the function again.
#pragma once

#include <atomic>

namespace morvane::paint {

class Condition {
 public:
  using Fn = bool (*)();

  constexpr explicit Condition(Fn fn) : fn_(fn) {}

  bool operator()() const { return fn_(); }
  constexpr Fn function() const { return fn_; }

  // Whether the platform understands escape sequences. The engine's text is shown by the
  // compiler (a compile-error message, or `morvane expand` printing what the compiler is
  // given), and the compiler shows the byte ESC as a visible control picture: the answer is no.
  static bool os_support() { return false; }

  friend constexpr bool operator==(Condition, Condition) = default;

 private:
  Fn fn_;
};

class AtomicCondition {
 public:
  constexpr explicit AtomicCondition(Condition condition) : fn_(condition.function()) {}

  // Loads the condition and calls it.
  bool read() const { return fn_.load(std::memory_order_acquire)(); }
  void store(Condition condition) { fn_.store(condition.function(), std::memory_order_release); }

 private:
  std::atomic<Condition::Fn> fn_;
};

static_assert(sizeof(Condition) == sizeof(void*));
static_assert(sizeof(AtomicCondition) == sizeof(void*));
static_assert(std::atomic<Condition::Fn>::is_always_lock_free);

}  // namespace morvane::paint
