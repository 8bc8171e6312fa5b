// A set of small enumeration members, stored as one 16-bit mask.
//
// A member type joins by providing a `SetMember<T>` with `MAX_ORDER` (its greatest order,
// at most 15), `bit_mask(member)` (1 shifted left by the member's order) and
// `from_bit_mask(mask)` (the member whose mask is exactly `mask`, or none). Iteration tries
// every order from 0 to `MAX_ORDER`, so members come out in ascending order whatever the order
// of insertion; an iterator is the mask and one byte for the next order to try.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace morvane::paint {

template <class T>
struct SetMember;

template <class T>
concept SetMemberType = requires(T member, std::uint16_t mask) {
  { SetMember<T>::MAX_ORDER } -> std::convertible_to<std::uint8_t>;
  { SetMember<T>::bit_mask(member) } -> std::same_as<std::uint16_t>;
  { SetMember<T>::from_bit_mask(mask) } -> std::same_as<std::optional<T>>;
};

template <SetMemberType T>
class Set {
 public:
  constexpr Set() = default;
  constexpr Set(T member) : mask_(SetMember<T>::bit_mask(member)) {}
  static constexpr Set from_mask(std::uint16_t mask) {
    Set set;
    set.mask_ = mask;
    return set;
  }

  constexpr std::uint16_t mask() const { return mask_; }
  constexpr bool empty() const { return mask_ == 0; }

  constexpr Set insert(T member) const { return from_mask(mask_ | SetMember<T>::bit_mask(member)); }
  constexpr bool contains(T member) const {
    std::uint16_t bits = SetMember<T>::bit_mask(member);
    return (mask_ & bits) == bits;
  }

  class Iter {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;

    Iter() = default;
    constexpr Iter(std::uint16_t mask, std::uint8_t next) : mask_(mask), next_(next) { settle(); }

    constexpr T operator*() const { return *SetMember<T>::from_bit_mask(bit()); }
    constexpr Iter& operator++() {
      ++next_;
      settle();
      return *this;
    }
    constexpr Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    friend constexpr bool operator==(const Iter& a, const Iter& b) { return a.next_ == b.next_; }

   private:
    constexpr std::uint16_t bit() const { return static_cast<std::uint16_t>(1u << next_); }
    // Moves to the next order that names a member of the set, or past the greatest order.
    constexpr void settle() {
      while (next_ <= SetMember<T>::MAX_ORDER) {
        auto member = SetMember<T>::from_bit_mask(bit());
        if (member && (mask_ & bit())) return;
        ++next_;
      }
    }

    std::uint16_t mask_ = 0;
    std::uint8_t next_ = 0;
  };

  constexpr Iter begin() const { return Iter(mask_, 0); }
  constexpr Iter end() const { return Iter(0, SetMember<T>::MAX_ORDER + 1); }
  // The members in ascending order (the set itself is the range).
  constexpr const Set& iter() const { return *this; }

  friend constexpr bool operator==(Set, Set) = default;
  friend constexpr Set operator|(Set set, T member) { return set.insert(member); }
  friend constexpr Set operator|(Set a, Set b) { return from_mask(a.mask_ | b.mask_); }

 private:
  std::uint16_t mask_ = 0;
};

}  // namespace morvane::paint
