// A value or an error: the one result template of the engine.
//
// `Expected<T, E>` holds either a `T` or an `E`. It is the shape of every fallible operation:
// the parser returns `Expected<T, syntax::Error>` (`syntax::ParseResult<T>`), everything above
// it returns `Expected<T, diagnostics::Diagnostic>` (`diagnostics::Result<T>`). An error is
// made with `unexpected(e)`, which converts to any `Expected<U, E>`, so a failure passes up
// through functions of different value types. `MORVANE_TRY(expr);` returns the error from the
// enclosing function, and `MORVANE_TRY_ASSIGN(lhs, expr);` otherwise hands the value to `lhs`
// (a declaration or an lvalue): statements of standard C++, which every compiler takes.
#pragma once

#include <cassert>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace morvane {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Expected {
 public:
  using value_type = T;
  using error_type = E;

  // Two overloads rather than one by-value parameter: every parse function returns its node
  // through here, and a by-value parameter would move each (large) node once more.
  Expected(const T& value) : value_(value), has_value_(true) {}
  Expected(T&& value) : value_(std::move(value)), has_value_(true) {}
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Expected> &&
           !std::is_same_v<std::decay_t<U>, T>) Expected(U&& value)
      : value_(std::forward<U>(value)), has_value_(true) {}
  template <class G>
  Expected(Unexpected<G> error) : error_(std::move(error.error)), has_value_(false) {}
  // A default value made in place, for a caller to fill through `*` (a large node read where
  // it is returned, not moved in).
  explicit Expected(std::in_place_t) : value_(), has_value_(true) {}

  Expected(const Expected& other) : has_value_(other.has_value_) {
    if (has_value_) {
      new (&value_) T(other.value_);
    } else {
      new (&error_) E(other.error_);
    }
  }
  Expected(Expected&& other) noexcept(
      std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_move_constructible_v<E>)
      : has_value_(other.has_value_) {
    if (has_value_) {
      new (&value_) T(std::move(other.value_));
    } else {
      new (&error_) E(std::move(other.error_));
    }
  }
  Expected& operator=(const Expected& other) {
    if (this != &other) *this = Expected(other);  // a copy that throws leaves this as it was
    return *this;
  }
  // Moves of the engine's values and errors do not throw (a throwing one would leave this
  // without a member, as `std::variant` would leave itself valueless).
  Expected& operator=(Expected&& other) noexcept(
      std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_move_constructible_v<E>) {
    if (this == &other) return *this;
    destroy();
    has_value_ = other.has_value_;
    if (has_value_) {
      new (&value_) T(std::move(other.value_));
    } else {
      new (&error_) E(std::move(other.error_));
    }
    return *this;
  }
  ~Expected() { destroy(); }

  bool has_value() const { return has_value_; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    assert(has_value_);
    return value_;
  }
  const T& value() const& {
    assert(has_value_);
    return value_;
  }
  T&& value() && {
    assert(has_value_);
    return std::move(value_);
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & {
    assert(!has_value_);
    return error_;
  }
  const E& error() const& {
    assert(!has_value_);
    return error_;
  }
  E&& error() && {
    assert(!has_value_);
    return std::move(error_);
  }

 private:
  // A plain tagged union rather than `std::variant`: every parse step makes and drops one of
  // these, and the variant's out-of-line visits to move and destroy showed in every profile.
  // Inline, the compiler sees which member a fresh result holds and drops the other branch.
  void destroy() {
    if (has_value_) {
      value_.~T();
    } else {
      error_.~E();
    }
  }

  union {
    T value_;
    E error_;
  };
  bool has_value_;
};

// Success without a value.
template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Expected() = default;
  template <class G>
  Expected(Unexpected<G> error) : error_(std::in_place, E(std::move(error.error))) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  void value() const { assert(has_value()); }

  E& error() & { return *error_; }
  const E& error() const& { return *error_; }
  E&& error() && { return std::move(*error_); }

 private:
  std::optional<E> error_;
};

}  // namespace morvane

// Evaluates `expr` (an Expected) and on failure returns its error from the enclosing function.
// One statement, so it may stand alone under an `if`.
#define MORVANE_TRY(expr)                                                   \
  do {                                                                      \
    auto&& morvane_try_result_ = (expr);                                    \
    if (!morvane_try_result_.has_value())                                   \
      return ::morvane::unexpected(std::move(morvane_try_result_).error()); \
  } while (false)

// Evaluates `expr` (an Expected); on failure returns its error from the enclosing function,
// otherwise moves its value into `lhs`, a declaration (`auto x`, `Type x`) or an lvalue. These
// are statements in the enclosing scope (a declaration must outlive them), so under an `if`
// they need braces; the result's name is made from the line, so one line holds one of them.
#define MORVANE_TRY_ASSIGN(lhs, expr)                                             \
  auto&& MORVANE_TRY_NAME_(__LINE__) = (expr);                                    \
  if (!MORVANE_TRY_NAME_(__LINE__).has_value())                                   \
    return ::morvane::unexpected(std::move(MORVANE_TRY_NAME_(__LINE__)).error()); \
  lhs = std::move(MORVANE_TRY_NAME_(__LINE__)).value()

#define MORVANE_TRY_NAME_(line) MORVANE_TRY_CONCAT_(morvane_try_result_, line)
#define MORVANE_TRY_CONCAT_(a, b) a##b
