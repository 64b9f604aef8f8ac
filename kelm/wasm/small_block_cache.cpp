// The modules' C++ allocations go through a cache of freed small blocks in front of dlmalloc, as
// glibc's per-thread cache does natively. The engine allocates and frees many small nodes a
// change (versions, frontiers, iterator state, op payloads): natively the cache serves most of
// them in a few instructions, in WebAssembly each one was a full dlmalloc and dlfree (a tenth
// of an import's time). The modules have one thread, so the cache takes no lock.
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// A class holds the blocks of one dlmalloc chunk size (usable size + its 4-byte header, a
// multiple of 8): a block of class k serves any request of up to 8k - 4 bytes, the requests that
// dlmalloc itself would answer with a chunk of that size, so the cache costs no memory per block.
constexpr std::size_t kHeader = 4;
constexpr std::size_t kGrain = 8;
constexpr std::size_t kSmallestChunk = 16;
constexpr std::size_t kLargestChunk = 256;
constexpr std::size_t kClasses = kLargestChunk / kGrain + 1;
// Freed blocks kept per class; the rest go back to dlmalloc (at most about 270 KB kept).
constexpr std::uint32_t kKeptPerClass = 64;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* head = nullptr;
  std::uint32_t count = 0;
};

constinit SizeClass classes[kClasses];

void* allocate(std::size_t size) {
  if (size <= kLargestChunk - kHeader) {
    const std::size_t chunk = size + kHeader < kSmallestChunk ? kSmallestChunk : size + kHeader;
    SizeClass& c = classes[(chunk + kGrain - 1) / kGrain];
    if (FreeBlock* block = c.head) {
      c.head = block->next;
      --c.count;
      return block;
    }
  }
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void release(void* p) {
  if (!p) return;
  // Rounded down: a block of another allocator's rounding still serves every request of its class.
  const std::size_t index = (malloc_usable_size(p) + kHeader) / kGrain;
  if (index < kClasses) {
    SizeClass& c = classes[index];
    if (c.count < kKeptPerClass) {
      c.head = new (p) FreeBlock{c.head};
      ++c.count;
      return;
    }
  }
  std::free(p);
}

}  // namespace

// The other forms (nothrow, sized) of libc++ call these; the aligned forms keep libc++'s own
// pair (aligned_alloc and free), which never meets these.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
