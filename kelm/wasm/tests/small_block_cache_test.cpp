#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The test program links the modules' allocator (kelm_wasm_runtime): these cases, and every
// other test of the program, allocate through it.
namespace {

void* allocate(std::size_t size) { return ::operator new(size); }

// Blocks of one request size taken out of the cache, so that its class starts empty: the tests
// before have left it holding anything up to its limit (64), and a full class hands a freed
// block to dlmalloc and serves the next request from its own.
struct EmptiedClass {
  explicit EmptiedClass(std::size_t size) {
    for (void*& p : held) p = allocate(size);
  }
  ~EmptiedClass() {
    for (void* p : held) ::operator delete(p);
  }
  std::array<void*, 65> held{};
};

TEST(SmallBlockCache, FreedBlockServesTheNextRequestOfItsClass) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{24}, std::size_t{100},
                           std::size_t{256}}) {
    EmptiedClass emptied(size);
    void* first = allocate(size);
    EXPECT_GE(malloc_usable_size(first), std::max<std::size_t>(size, 1)) << size;
    ::operator delete(first);
    void* again = allocate(size);
    EXPECT_EQ(again, first) << size;
    ::operator delete(again);
  }
  // Two neighbours freed: dlmalloc alone would merge them and hand out the first again; the
  // cache serves the block freed last, whole.
  EmptiedClass emptied(24);
  void* a = allocate(24);
  void* b = allocate(24);
  void* guard = allocate(24);
  ::operator delete(a);
  ::operator delete(b);
  EXPECT_EQ(allocate(24), b);
  EXPECT_EQ(allocate(24), a);
  ::operator delete(a);
  ::operator delete(b);
  ::operator delete(guard);
  // Past the cached sizes, blocks go back to dlmalloc.
  void* large = allocate(4096);
  EXPECT_GE(malloc_usable_size(large), 4096u);
  ::operator delete(large);
}

// Random allocations and frees of small and large sizes, each block filled with its own byte:
// no block overlaps another or loses its content, and a reused block is large enough.
TEST(SmallBlockCache, InterleavedBlocksKeepTheirContent) {
  struct Live {
    std::uint8_t* p;
    std::size_t size;
    std::uint8_t fill;
  };
  std::mt19937 random(7);
  std::vector<Live> live;
  auto intact = [](const Live& b) {
    return std::all_of(b.p, b.p + b.size, [&](std::uint8_t x) { return x == b.fill; });
  };
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || random() % 3 != 0) {
      const std::size_t size = random() % 4 == 0 ? random() % 600 : random() % 300;
      Live b{static_cast<std::uint8_t*>(allocate(size)), size, static_cast<std::uint8_t>(step)};
      ASSERT_GE(malloc_usable_size(b.p), size);
      std::memset(b.p, b.fill, size);
      live.push_back(b);
    } else {
      const std::size_t at = random() % live.size();
      ASSERT_TRUE(intact(live[at])) << "step " << step;
      ::operator delete(live[at].p);
      live[at] = live.back();
      live.pop_back();
    }
  }
  for (const Live& b : live) {
    EXPECT_TRUE(intact(b));
    ::operator delete(b.p);
  }
}

}  // namespace
