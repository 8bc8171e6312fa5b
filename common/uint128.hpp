// An unsigned integer of 128 bits, for what the compiler reads as integer literals (up to
// `u128`): the few operations the engine needs, in standard C++ on two 64-bit halves.
#pragma once

#include <compare>
#include <cstdint>

namespace morvane {

struct UInt128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  // 2^bits - 1, for 0 <= bits <= 128.
  static constexpr UInt128 ones(unsigned bits) {
    if (bits >= 128) return {~std::uint64_t(0), ~std::uint64_t(0)};
    if (bits >= 64) return {bits == 64 ? 0 : ~std::uint64_t(0) >> (128 - bits), ~std::uint64_t(0)};
    return {0, bits == 0 ? 0 : ~std::uint64_t(0) >> (64 - bits)};
  }

  // `*this * factor + addend`; false (and this unchanged) if it does not fit in 128 bits.
  constexpr bool multiply_add(std::uint32_t factor, std::uint32_t addend) {
    const std::uint64_t mask = 0xffffffff;
    std::uint64_t limbs[4] = {low & mask, low >> 32, high & mask, high >> 32};
    std::uint64_t carry = addend;
    for (std::uint64_t& limb : limbs) {
      std::uint64_t t = limb * factor + carry;  // at most (2^32-1)^2 + 2^32-1 < 2^64
      limb = t & mask;
      carry = t >> 32;
    }
    if (carry != 0) return false;
    low = limbs[0] | limbs[1] << 32;
    high = limbs[2] | limbs[3] << 32;
    return true;
  }

  // Divides by `divisor` (not 0) and returns the remainder.
  constexpr std::uint32_t divide(std::uint32_t divisor) {
    const std::uint64_t mask = 0xffffffff;
    std::uint64_t limbs[4] = {high >> 32, high & mask, low >> 32, low & mask};
    std::uint64_t remainder = 0;
    for (std::uint64_t& limb : limbs) {
      std::uint64_t t = remainder << 32 | limb;
      limb = t / divisor;
      remainder = t % divisor;
    }
    high = limbs[0] << 32 | limbs[1];
    low = limbs[2] << 32 | limbs[3];
    return static_cast<std::uint32_t>(remainder);
  }

  constexpr bool is_zero() const { return high == 0 && low == 0; }
  friend constexpr auto operator<=>(const UInt128&, const UInt128&) = default;
};

}  // namespace morvane
