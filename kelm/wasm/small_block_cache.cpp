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

// Requests are rounded up to a multiple of kStep and asked of dlmalloc at that size, whose
// usable size is then at least the rounded size and less than the next step (its chunks add a
// 4-byte header and round to 8 or 16): a freed block's usable size tells its class. A block of
// dlmalloc's own size (from malloc) lands in the class it fully covers.
constexpr std::size_t kStep = 16;
constexpr std::size_t kLargestCached = 256;
constexpr std::size_t kClasses = kLargestCached / kStep + 1;
// Freed blocks kept per class; the rest go back to dlmalloc (at most about 140 KB kept).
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
  if (size <= kLargestCached) {
    const std::size_t index = size == 0 ? 1 : (size + kStep - 1) / kStep;
    SizeClass& c = classes[index];
    if (FreeBlock* block = c.head) {
      c.head = block->next;
      --c.count;
      return block;
    }
    size = index * kStep;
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
  const std::size_t index = malloc_usable_size(p) / kStep;
  if (index < kClasses && index > 0) {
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
