// The heap bytes a benchmark program has in use, and their peak since the last reset: every
// allocation carries a size header. Include in exactly one source file of a program (it
// replaces the global operator new and delete).
//
//   std::size_t before = bench::heap_reset_peak();
//   … run …
//   std::size_t peak = bench::heap_peak() - before;
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<std::size_t> g_heap_in_use{0};
inline std::atomic<std::size_t> g_heap_peak{0};

// Starts a new peak at what is in use now, and returns that.
inline std::size_t heap_reset_peak() {
  std::size_t now = g_heap_in_use.load();
  g_heap_peak.store(now);
  return now;
}
inline std::size_t heap_peak() { return g_heap_peak.load(); }

inline void note_alloc(std::size_t n) {
  std::size_t now = g_heap_in_use.fetch_add(n) + n;
  std::size_t peak = g_heap_peak.load();
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace bench

void* operator new(std::size_t n) {
  auto* p = static_cast<std::size_t*>(std::malloc(n + sizeof(std::max_align_t)));
  if (!p) throw std::bad_alloc();
  *p = n;
  bench::note_alloc(n);
  return reinterpret_cast<char*>(p) + sizeof(std::max_align_t);
}
void operator delete(void* p) noexcept {
  if (!p) return;
  auto* base = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
  bench::g_heap_in_use.fetch_sub(*base);
  std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
