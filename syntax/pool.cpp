// The pool's slow paths: a thread's first allocation (which arms the guard that empties its lists
// at thread exit), empty lists, full lists, and a thread whose lists are gone.
#include "syntax/pool.hpp"

namespace morvane::syntax::pool {
namespace detail {

thread_local constinit Cache cache;

namespace {

// Every size maps to the smallest class big enough for it, and every class size to its own
// class. Checked at every size of the fine classes and on both sides of every class boundary.
constexpr bool fits(std::size_t n) {
  const std::size_t k = class_of(n);
  return k < kClasses && class_size(k) >= n && (k <= 1 || class_size(k - 1) < n);
}
constexpr bool classes_are_consistent() {
  for (std::size_t n = 0; n <= 2 * kFineMax; ++n) {
    if (!fits(n)) return false;
  }
  for (std::size_t k = 1; k < kClasses; ++k) {
    const std::size_t size = class_size(k);
    if (class_of(size) != k || size % 16 != 0 || !fits(size - 1) || !fits(size)) return false;
    if (size < kMaxSize && !fits(size + 1)) return false;
  }
  return class_size(kClasses - 1) == kMaxSize;
}
static_assert(classes_are_consistent());

// Its destructor runs when the thread exits (for the main thread, before the statics'
// destructors), after which the thread's pool is closed.
struct Guard {
  ~Guard() {
    cache.state = State::Dead;
    for (std::size_t k = 0; k < kClasses; ++k) {
      FreeBlock* block = cache.head[k];
      while (block) {
        unpoison(block, class_size(k));
        FreeBlock* next = block->next;
        ::operator delete(block);
        block = next;
      }
      cache.head[k] = nullptr;
      cache.room[k] = 0;
    }
  }
};

// Opens the pool on a thread's first allocation. A thread that first allocates while its
// thread-locals are being destroyed registers the guard late; the C library runs destructors
// registered during that phase too. (The main thread allocating for the first time in a
// static's destructor opens a pool that is never emptied: the blocks it caches then are
// reclaimed with the process.)
void open_pool() {
  thread_local Guard guard;
  (void)&guard;
  cache.state = State::Live;
  for (std::size_t k = 0; k < kClasses; ++k) cache.room[k] = class_cap(k);
}

}  // namespace

void* allocate_slow(std::size_t k) {
  if (cache.state == State::Fresh) open_pool();
  return ::operator new(class_size(k));
}

// A thread that has not allocated yet does not open its pool on a release: it may be the main
// thread in a static's destructor, after its thread-locals' destructors have run, and a pool
// opened then would never be emptied.
void deallocate_slow(void* p, std::size_t) noexcept { ::operator delete(p); }

}  // namespace detail

std::size_t cached(std::size_t bytes) {
  if (bytes > kMaxSize || detail::cache.state != detail::State::Live) return 0;
  const std::size_t k = class_of(bytes);
  return class_cap(k) - detail::cache.room[k];
}

}  // namespace morvane::syntax::pool
