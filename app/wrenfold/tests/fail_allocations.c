// Preloaded into the program by command_line_test.py: with WF_FAIL_ALLOCATIONS_FROM=N in the
// environment, every allocation after the first N that the program makes from main on fails, as
// when the address space has run out for good. Without it allocations go on as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static atomic_bool limited = false;
static atomic_long left = 0;

static bool refused(void) {
  if (!atomic_load(&limited) || atomic_fetch_sub(&left, 1) > 0) return false;
  errno = ENOMEM;
  return true;
}

void* malloc(size_t size) { return refused() ? NULL : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return refused() ? NULL : __libc_calloc(count, size); }
void* realloc(void* block, size_t size) { return size && refused() ? NULL : __libc_realloc(block, size); }
void* memalign(size_t alignment, size_t size) { return refused() ? NULL : __libc_memalign(alignment, size); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
void* valloc(size_t size) { return memalign(4096, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* block = memalign(alignment, size);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}

// Counting starts at main: the libraries' and the program's initialisers are never refused.
typedef int (*Main)(int, char**, char**);
static Main program_main;

static int counted_main(int argc, char** argv, char** environment) {
  const char* from = getenv("WF_FAIL_ALLOCATIONS_FROM");
  if (from) {
    atomic_store(&left, atol(from));
    atomic_store(&limited, true);
  }
  return program_main(argc, argv, environment);
}

int __libc_start_main(Main main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void* stack_end) {
  typedef int (*Start)(Main, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);
  Start start = (Start)dlsym(RTLD_NEXT, "__libc_start_main");
  program_main = main;
  return start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}
