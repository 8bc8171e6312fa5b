// A counting global operator new, for benchmarks that report heap allocations per operation.
//
// The replacement operators are defined here, not declared: include this header from exactly
// one source file of a benchmark binary (each benchmark is one file). `allocation_count()` is
// the number of calls to the global operator new so far.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace morvane::bench {
inline std::atomic<std::uint64_t> allocations{0};
inline std::uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }
}  // namespace morvane::bench

// g++ sees malloc'd memory reach free through the replaced operators and warns of a mismatch
// that the replacement itself rules out.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  morvane::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
