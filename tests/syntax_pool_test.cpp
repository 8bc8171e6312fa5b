#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "syntax/pool.hpp"
#include "syntax/token.hpp"

namespace morvane::syntax::pool {
namespace {

// Empties this thread's list of `bytes`' class, so a test starts from a known count.
void drain(std::size_t bytes) {
  std::vector<void*> held;
  while (cached(bytes) > 0) held.push_back(allocate(bytes));
  for (void* p : held) ::operator delete(p);
}

TEST(Pool, SizeClasses) {
  struct Case {
    std::size_t bytes, size;
  };
  for (Case c :
       {Case{0, 16}, Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{144, 144}, Case{512, 512},
        Case{513, 640}, Case{1000, 1024}, Case{1025, 1280}, Case{4096, 4096}, Case{4097, 5120},
        Case{32769, 40960}, Case{kMaxSize, kMaxSize}, Case{kMaxSize + 1, kMaxSize + 1}}) {
    EXPECT_EQ(good_size(c.bytes), c.size) << c.bytes;
  }
}

TEST(Pool, ReleasedBlocksAreReusedWithinTheirClass) {
  drain(100);
  void* a = allocate(100);
  std::memset(a, 0xab, good_size(100));  // the whole class size is usable
  deallocate(a, 100);
  EXPECT_EQ(cached(100), 1u);
  EXPECT_EQ(allocate(112), a);  // 100 and 112 bytes share a class
  EXPECT_EQ(cached(100), 0u);
  deallocate(a, 112);
  void* b = allocate(128);
  EXPECT_NE(b, a);  // another class has its own list
  deallocate(b, 128);
  drain(100);
  drain(128);
}

TEST(Pool, EachClassKeepsAtMostItsCap) {
  constexpr std::size_t bytes = 2048;
  drain(bytes);
  const std::uint32_t cap = class_cap(class_of(bytes));
  std::vector<void*> blocks;
  for (std::uint32_t i = 0; i < cap + 10; ++i) blocks.push_back(allocate(bytes));
  for (void* p : blocks) deallocate(p, bytes);
  EXPECT_EQ(cached(bytes), cap);
  drain(bytes);
}

TEST(Pool, LargeSizesBypassTheLists) {
  void* p = allocate(kMaxSize + 1);
  deallocate(p, kMaxSize + 1);
  EXPECT_EQ(cached(kMaxSize + 1), 0u);
  // The largest class keeps one block: a second one goes back to the C library.
  drain(kMaxSize);
  std::vector<void*> big;
  for (int i = 0; i < 2; ++i) big.push_back(allocate(kMaxSize));
  for (void* q : big) deallocate(q, kMaxSize);
  EXPECT_EQ(cached(kMaxSize), 1u);
  drain(kMaxSize);
}

TEST(Pool, ABlockFreedOnAnotherThreadJoinsThatThreadsList) {
  drain(48);
  void* mine = allocate(48);
  void* reused = nullptr;
  std::size_t cached_there = 0;
  std::thread other([&] {
    deallocate(allocate(16), 16);  // opens this thread's pool
    deallocate(mine, 48);
    cached_there = cached(48);
    reused = allocate(48);
    deallocate(reused, 48);
  });  // its exit gives the block back to operator delete
  other.join();
  EXPECT_EQ(cached_there, 1u);
  EXPECT_EQ(reused, mine);
  EXPECT_EQ(cached(48), 0u);
}

TEST(Pool, StreamsMadeOnOneThreadDieOnAnother) {
  std::vector<TokenStream> made(8);
  std::thread maker([&] {
    for (auto& s : made) {
      for (int i = 0; i < 20; ++i)
        s.push_back(Group(Delimiter::Brace, TokenStream{Punct(';', Span::call_site())}));
    }
  });
  maker.join();
  std::vector<std::thread> killers;
  for (auto& s : made) killers.emplace_back([&s] { s = TokenStream(); });
  for (auto& t : killers) t.join();
  SUCCEED();
}

// A block released after the thread's pool is gone (here from a static's destructor, after the
// main thread's thread-locals die) goes straight back to operator delete.
struct LateRelease {
  void* block = nullptr;
  TokenStream stream;
  ~LateRelease() {
    if (block) deallocate(block, 64);
  }
};
LateRelease late;

TEST(Pool, ReleasesAfterThreadExitAreSafe) {
  late.block = allocate(64);
  late.stream =
      TokenStream{Group(Delimiter::Parenthesis, TokenStream{Ident("x", Span::call_site())})};
  std::thread t([] {
    // A thread whose first pool use comes from a thread-local's destructor.
    struct Dtor {
      ~Dtor() { deallocate(allocate(32), 32); }
    };
    thread_local Dtor d;
    (void)&d;
  });
  t.join();
}

}  // namespace
}  // namespace morvane::syntax::pool
