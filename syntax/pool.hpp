// A thread-local cache of small memory blocks by size class, for the engine's many short-lived
// small allocations (token stream storages, boxed syntax nodes).
//
// A derive makes a few hundred small allocations and frees nearly all of them at once when its
// syntax tree and output die. The C library's per-thread cache holds only a handful of blocks
// per size, so such a burst falls through to its slow, consolidating paths. This cache keeps
// freed blocks on a free list per size class and hands them out again, at a few instructions
// per allocation and per release.
//
// Invariants:
// - Every block of class `k` is exactly `class_size(k)` bytes, obtained singly from
//   `::operator new(class_size(k))`, and never part of a larger allocation. So any thread can
//   keep any block, and a block can always go back to `::operator delete` on its own. (Unsized
//   delete: clang++ 14 does not enable sized deallocation by default.)
// - `allocate(n)` and `deallocate(p, n)` must be given sizes of the same class (the same size
//   is simplest); sizes above `kMaxSize` go straight to `::operator new` and `::operator delete`.
// - A block freed on another thread than the one that allocated it joins the freeing thread's
//   lists (once that thread has allocated from the pool itself; before, it goes back to
//   `::operator delete`). No list is ever touched by two threads: each is thread-local, so nothing
//   locks.
// - Each list holds at most `class_cap(k)` blocks (a fixed byte budget per class); beyond that
//   a freed block goes back to `::operator delete`, so the memory a thread keeps is bounded.
// - A thread's lists are emptied when the thread exits (its thread-local guard's destructor),
//   and from then on its state is `Dead` and every allocation and release of that thread goes
//   straight to `::operator new` and `::operator delete`. The state and lists are trivially
//   destructible thread-locals with constant initialization, so reading them after the guard's
//   destructor (say, in a static's destructor on the main thread) is sound.
// - Cached blocks are poisoned for AddressSanitizer, so a use after release is still caught.
//
// Trade-offs: a thread keeps what its largest derive freed, up to the budget per class (a
// 1000-field derive frees about 3 MiB); blocks are never split or merged, so a thread whose
// sizes shift keeps blocks of the old sizes until it exits. In a shared object (the host
// library) each pool operation reaches the thread-local lists through the dynamic TLS lookup,
// about ten instructions that a static link does not pay.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_POOL_ASAN 1
#endif
#endif

#ifdef MORVANE_POOL_ASAN
extern "C" void __asan_poison_memory_region(void const volatile* addr, std::size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, std::size_t size);
#endif

namespace morvane::syntax::pool {

// Sizes up to `kFineMax` fall into classes 16 bytes apart, larger ones up to `kMaxSize` into
// four classes per doubling (at most a quarter wasted). Class 0 holds zero-byte requests. The
// largest classes take the big arrays of a 1000-field derive (its output's top level, its list
// of fields): given back to the C library, they made it shrink and regrow its heap, and fault
// its pages in again, on every derive.
inline constexpr std::size_t kFineMax = 512;
inline constexpr std::size_t kMaxSize = 1024 * 1024;
inline constexpr std::size_t kClasses =
    kFineMax / 16 + 1 + 4 * (std::bit_width(kMaxSize / kFineMax) - 1);

// The class of a size of at most `kMaxSize`.
constexpr std::size_t class_of(std::size_t bytes) {
  if (bytes <= kFineMax) return (bytes + 15) >> 4;
  const unsigned lg = static_cast<unsigned>(std::bit_width(bytes - 1)) - 1;  // 9 and up
  const unsigned shift = lg - 2;
  return kFineMax / 16 + 1 + (lg - 9) * 4 + ((bytes - 1) >> shift) - 4;
}

constexpr std::size_t class_size(std::size_t k) {
  if (k <= kFineMax / 16) return k == 0 ? 16 : k * 16;
  const std::size_t j = k - (kFineMax / 16 + 1);
  const std::size_t step = std::size_t{128} << (j / 4);
  return kFineMax * (std::size_t{1} << (j / 4)) + (j % 4 + 1) * step;
}

// How many bytes an allocation of `bytes` really gets: a caller whose object can use spare room
// (a growing array) asks for this much and so fills its block.
constexpr std::size_t good_size(std::size_t bytes) {
  return bytes <= kMaxSize ? class_size(class_of(bytes)) : bytes;
}

// At most this many bytes of one class stay cached per thread.
inline constexpr std::size_t kClassBudget = 1024 * 1024;
constexpr std::uint32_t class_cap(std::size_t k) {
  return static_cast<std::uint32_t>(kClassBudget / class_size(k));
}

namespace detail {

struct FreeBlock {
  FreeBlock* next;
};

enum class State : std::uint8_t { Fresh, Live, Dead };

// `room[k]` is how many more blocks list `k` may take: zero on a thread whose pool is not open
// or already closed, so that one test sends a release to the slow path in every such case.
struct Cache {
  std::array<FreeBlock*, kClasses> head{};
  std::array<std::uint32_t, kClasses> room{};
  State state = State::Fresh;
};

// Trivially destructible and constant-initialized, so access needs no guard and the object
// outlives every thread-local destructor of its thread.
extern thread_local constinit Cache cache;

void* allocate_slow(std::size_t k);
void deallocate_slow(void* p, std::size_t k) noexcept;  // not open, closed, or full

inline void poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef MORVANE_POOL_ASAN
  __asan_poison_memory_region(p, n);
#endif
}
inline void unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef MORVANE_POOL_ASAN
  __asan_unpoison_memory_region(p, n);
#endif
}

}  // namespace detail

// A block of class `k` (below `kClasses`): `class_size(k)` bytes, aligned as `::operator new`
// aligns (16 bytes). For a caller that keeps the class of its block and so need not work it
// out again on release.
inline void* allocate_class(std::size_t k) {
  detail::Cache& c = detail::cache;
  detail::FreeBlock* block = c.head[k];
  if (!block) return detail::allocate_slow(k);  // also where a fresh thread sets up
  detail::unpoison(block, class_size(k));
  c.head[k] = block->next;
  ++c.room[k];
  return block;
}

// Releases a block of class `k`.
inline void deallocate_class(void* p, std::size_t k) noexcept {
  detail::Cache& c = detail::cache;
  if (c.room[k] == 0) return detail::deallocate_slow(p, k);
  auto* block = static_cast<detail::FreeBlock*>(p);
  block->next = c.head[k];
  c.head[k] = block;
  --c.room[k];
  detail::poison(block, class_size(k));
}

// Memory for `bytes` bytes, aligned as `::operator new` aligns (16 bytes).
inline void* allocate(std::size_t bytes) {
  if (bytes > kMaxSize) return ::operator new(bytes);
  return allocate_class(class_of(bytes));
}

// Releases memory from `allocate` of a size in the same class as `bytes`.
inline void deallocate(void* p, std::size_t bytes) noexcept {
  if (bytes > kMaxSize) return ::operator delete(p);
  deallocate_class(p, class_of(bytes));
}

// A `T` made from `args` in a block of the pool; given back by `destroy`.
template <class T, class... Args>
T* make(Args&&... args) {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  void* memory = allocate(sizeof(T));
  try {
    return new (memory) T(std::forward<Args>(args)...);
  } catch (...) {
    deallocate(memory, sizeof(T));
    throw;
  }
}

// Destroys a `T` from `make` and gives its block back.
template <class T>
void destroy(T* p) noexcept {
  p->~T();
  deallocate(p, sizeof(T));
}

// How many blocks of `bytes`' class this thread holds: for tests.
std::size_t cached(std::size_t bytes);

}  // namespace morvane::syntax::pool
