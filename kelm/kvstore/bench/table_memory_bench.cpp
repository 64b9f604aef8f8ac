// Memory of checking, importing and dumping a table whose blocks expand about 240-fold: a
// hand-made table of a few megabytes whose large values decode to half a gigabyte. The counters
// give the peak of bytes allocated during each step above what was allocated before it; they
// stay near the table's own size (the import keeps a copy) however far the blocks expand.
#include <benchmark/benchmark.h>
#include <lz4frame.h>
#include <malloc.h>
#include <xxhash.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "kelm/kvstore/block.hpp"
#include "kelm/kvstore/mem_store.hpp"
#include "kelm/kvstore/sstable.hpp"
#include "kelm/kvstore/table_walk.hpp"

namespace {

std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void* counted_alloc(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  std::int64_t live = g_live.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                      static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void counted_free(void* p) {
  if (!p) return;
  g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace kelm {
namespace {

constexpr int kLargeValues = 8;
constexpr std::size_t kLargeValueBytes = 64u << 20;

// A stored large block: the value (all zeros) compressed piece by piece into one LZ4 frame, as
// the table writes it, and the block checksum.
Bytes stored_zero_value(std::size_t len) {
  LZ4F_preferences_t prefs{};
  prefs.frameInfo.blockMode = LZ4F_blockIndependent;
  LZ4F_cctx* cctx = nullptr;
  LZ4F_createCompressionContext(&cctx, LZ4F_VERSION);
  const Bytes piece(1 << 16, 0);
  Bytes out(LZ4F_compressBound(piece.size(), &prefs) + LZ4F_HEADER_SIZE_MAX);
  Bytes stored;
  auto emit = [&](std::size_t n) { stored.insert(stored.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)); };
  emit(LZ4F_compressBegin(cctx, out.data(), out.size(), &prefs));
  for (std::size_t done = 0; done < len; done += piece.size()) {
    emit(LZ4F_compressUpdate(cctx, out.data(), out.size(), piece.data(), piece.size(), nullptr));
  }
  emit(LZ4F_compressEnd(cctx, out.data(), out.size(), nullptr));
  LZ4F_freeCompressionContext(cctx);
  write_u32_le(stored, XXH32(stored.data(), stored.size(), kKvChecksumSeed));
  return stored;
}

// Normal blocks of zero-filled values, then the large values.
std::shared_ptr<const Bytes> compressible_table() {
  SsTableBuilder builder(4096, CompressionType::LZ4, false, false);
  const Bytes small(1000, 0);
  for (int i = 0; i < 200; ++i) {
    std::string key = "entry-" + std::to_string(1000 + i);
    (void)builder.add(as_bytes_view(key), small);
  }
  const Bytes large = stored_zero_value(kLargeValueBytes);
  for (int i = 0; i < kLargeValues; ++i) {
    std::string key = "large-" + std::to_string(10 + i);
    BlockMeta meta;
    meta.is_large = true;
    meta.compression = CompressionType::LZ4;
    meta.first_key = Bytes(key.begin(), key.end());
    builder.add_encoded_block(meta, large);
  }
  return builder.finish(SharedBlockCache::create()).value()->shared_bytes();
}

// Runs step and gives the peak of bytes it allocated above those live before it.
template <class F>
double peak_of(F&& step) {
  const std::int64_t before = g_live.load();
  g_peak.store(before);
  step();
  return static_cast<double>(g_peak.load() - before);
}

void check_import_and_dump_compressible_table(benchmark::State& state) {
  const std::shared_ptr<const Bytes> bytes = compressible_table();
  double check = 0, import = 0, dump = 0;
  std::uint64_t decoded = 0;
  for (auto _ : state) {
    SsTablePtr table;
    check = peak_of([&] {
      auto imported = SsTable::import(bytes, true, true, SharedBlockCache::create());
      if (!imported) state.SkipWithError("the table does not import");
      table = std::move(imported).value();
    });
    import = peak_of([&] {
      MemKvStore kv;
      if (kv.import_bytes_verified(*bytes)) state.SkipWithError("the store refuses the table");
    });
    dump = peak_of([&] {
      decoded = 0;
      auto walked = walk_table_entries(*table, 32, [](std::size_t, std::size_t) {},
                                       [&](const WalkedEntry& e) { decoded += e.len; });
      if (!walked) state.SkipWithError("the table does not walk");
    });
  }
  state.counters["table_bytes"] = static_cast<double>(bytes->size());
  state.counters["decoded_bytes"] = static_cast<double>(decoded);
  state.counters["check_peak_bytes"] = check;
  state.counters["import_peak_bytes"] = import;
  state.counters["dump_peak_bytes"] = dump;
  if (decoded < kLargeValues * kLargeValueBytes) state.SkipWithError("the values were not all read");
}

BENCHMARK(check_import_and_dump_compressible_table)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kelm

BENCHMARK_MAIN();
