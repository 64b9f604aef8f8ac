/*
 * Exercises the in-memory store through its whole cycle: edits collect in a memory table, an
 * export turns them into a sorted table, imports stack further tables on top, and reads, scans and
 * compaction must still show the newest live value of each key. Two tests keep a std::map beside
 * the store and compare the answers, one over fixed layers and one over random operations. The
 * last two cover the shared handle, its locked calls and what a throwing operation does to it.
 * Imports return an optional error, so a false result means success.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include "kelm/kvstore/mem_store.hpp"
#include "kelm/kvstore/shared_kv_store.hpp"

namespace kelm::mem_store_test {
namespace {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(MemStore, RemovalsAndTombstones) {
  MemKvStore store;
  store.set(b("k"), b("v"));
  // Removing leaves a tombstone, an entry with an empty value: get, contains_key and len ignore
  // it, while data_size still counts it as 1.
  store.remove(b("k"));
  EXPECT_FALSE(store.get(b("k")));
  EXPECT_FALSE(store.contains_key(b("k")));
  EXPECT_EQ(store.len(), 0u);
  EXPECT_EQ(store.data_size(), 1u);
  // Setting the empty key has no effect, so data_size stays 1, and a swap on that key fails too.
  store.set({}, b("x"));
  EXPECT_EQ(store.data_size(), 1u);
  EXPECT_FALSE(store.compare_and_swap({}, std::nullopt, b("v")));
  // An expected value of nullopt means "no live value", which a tombstone satisfies.
  EXPECT_TRUE(store.compare_and_swap(b("k"), std::nullopt, b("v2")));
  store.remove(b("k"));
  // Empty bytes are not the same as nullopt here: although the tombstone is stored as an empty
  // value, expecting one does not match it.
  EXPECT_FALSE(store.compare_and_swap(b("k"), Bytes{}, b("v3")));
  // Only a tombstone is left and the default settings do not encode those, so the export has
  // nothing to write: it succeeds with empty bytes and creates no table.
  auto exported = store.export_bytes();
  ASSERT_TRUE(exported.ok());
  EXPECT_TRUE(exported->empty());
  EXPECT_EQ(store.table_count(), 0u);
}

TEST(MemStore, SizeAccounting) {
  MemKvStore store;
  store.set(b("key"), Bytes(10, 1));
  // An entry counts its key and value lengths plus a constant 64, here 77. Overwriting must take
  // the old value's length out again, giving 70 and not 80 or more.
  EXPECT_EQ(store.mem_table_bytes(), 3u + 10 + 64);
  store.set(b("key"), Bytes(3, 1));
  EXPECT_EQ(store.mem_table_bytes(), 3u + 3 + 64);
}

TEST(MemStore, ExportImportCases) {
  MemKvStore store;
  for (int i = 0; i < 200; ++i) store.set(b("k" + std::to_string(1000 + i)), b("v" + std::to_string(i)));
  auto first = store.export_bytes();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(store.table_count(), 1u);
  // Nothing changed since the first export, so the bytes must come out identical.
  auto second = store.export_bytes();
  EXPECT_EQ(*first, *second);
  // A change in the middle rewrites only what it touches.
  store.set(b("k1100"), b("changed"));
  store.remove(b("k1101"));
  auto third = store.export_bytes();
  ASSERT_TRUE(third.ok());
  MemKvStore other;
  EXPECT_FALSE(other.import_bytes_verified(*third));
  EXPECT_EQ(other.get(b("k1100")), b("changed"));
  EXPECT_FALSE(other.get(b("k1101")));
  // 200 keys were set and one was removed, while the changed key still counts once.
  EXPECT_EQ(other.len(), 199u);
  // Empty bytes are what an empty store exports, so importing them succeeds without adding a
  // table; the bad bytes below are refused and leave the table count alone as well.
  EXPECT_FALSE(other.import_bytes(Bytes{}));
  EXPECT_EQ(other.table_count(), 1u);
  EXPECT_EQ(*other.import_bytes(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}), "Decode error: (Invalid magic number)");
  EXPECT_EQ(other.table_count(), 1u);
}

// A byte flipped inside a stored block, whichever block and whatever the compression, is named
// as the checksum mismatch by the verified import; the plain import takes a flip that leaves
// the block readable, and refuses with the block's own decode error (never later, on a read) one
// that does not.
TEST(MemStore, AFlippedBlockByteIsAChecksumMismatch) {
  for (CompressionType compression : {CompressionType::LZ4, CompressionType::None}) {
    MemKvSettings settings;
    settings.compression = compression;
    MemKvStore store(settings);
    for (int i = 0; i < 300; ++i) store.set(b("cue/" + std::to_string(1000 + i)), b("label " + std::to_string(i % 7)));
    const Bytes good = *store.export_bytes();
    // With at least two blocks, the flips below reach beyond the first one.
    ASSERT_GE(store.tables().front()->block_count(), 2u);
    // The file's last four bytes hold, in little-endian order, the offset where the block index
    // starts.
    const std::uint32_t meta_offset = std::uint32_t(good[good.size() - 4]) | std::uint32_t(good[good.size() - 3]) << 8 |
                                      std::uint32_t(good[good.size() - 2]) << 16 | std::uint32_t(good[good.size() - 1]) << 24;
    int unverified_taken = 0;
    // Samples every 13th byte from the first block at offset 5 up to the index, so neither the
    // header nor the index is touched.
    for (std::size_t at = 5; at < meta_offset; at += 13) {
      SCOPED_TRACE("byte " + std::to_string(at));
      Bytes flipped = good;
      flipped[at] ^= 0x20;
      MemKvStore verified(settings);
      auto refused = verified.import_bytes_verified(flipped);
      ASSERT_TRUE(refused);
      EXPECT_EQ(*refused, "Decode error: Checksum mismatch. The data is corrupted.");
      EXPECT_EQ(verified.table_count(), 0u);
      MemKvStore plain(settings);
      if (!plain.import_bytes(flipped)) {
        ++unverified_taken;
        EXPECT_EQ(plain.table_count(), 1u);
        (void)plain.len();  // every block reads
      } else {
        EXPECT_EQ(plain.table_count(), 0u);
      }
    }
    // Uncompressed, a flip inside a value byte leaves the block readable, so some plain imports
    // must succeed; with LZ4 no such promise is made.
    if (compression == CompressionType::None) EXPECT_GT(unverified_taken, 0);
  }
}

// A store of three imported tables and memory edits over them (values, tombstones, a key in
// every layer): every range scanned forwards, backwards and from both ends by turns gives the
// newest live value of each key once.
TEST(MemStore, ScansOverLayersGiveTheNewestLiveValues) {
  // The model stores a removal as empty bytes, just as the store does, and the expected results
  // leave those out.
  std::map<Bytes, Bytes> model;
  MemKvSettings keep;
  // Without this, each source's export would drop its tombstones and older tables would show
  // through.
  keep.should_encode_none = true;
  MemKvStore store(keep);
  // Adding 100 keeps the numbers at three digits, so byte order equals numeric order; -1 gives
  // k099, before every key in the store.
  auto key = [](int i) { return b("k" + std::to_string(100 + i)); };
  // The layers overlap on purpose, and a later import is the newer one. Key 16, for example, gets
  // a value in the first two tables and in memory, then a tombstone in memory, so no scan may
  // return it.
  for (int layer = 0; layer < 3; ++layer) {
    MemKvStore source(keep);
    for (int i = layer; i < 40; i += 2 + layer) {
      const Bytes value = b("t" + std::to_string(layer) + "-" + std::to_string(i));
      source.set(key(i), value);
      model[key(i)] = value;
    }
    for (int i = 5 * layer + 1; i < 40; i += 9) {
      source.remove(key(i));
      model[key(i)] = Bytes();
    }
    ASSERT_FALSE(store.import_bytes(*source.export_bytes()));
  }
  for (int i = 0; i < 40; i += 4) {
    store.set(key(i), b("m" + std::to_string(i)));
    model[key(i)] = b("m" + std::to_string(i));
  }
  for (int i = 2; i < 40; i += 7) {
    store.remove(key(i));
    model[key(i)] = Bytes();
  }
  // One unbounded and 16 keyed bounds make 17 × 17 ranges, including ones whose start lies past
  // their end, where nothing is expected.
  std::vector<KvBound> bounds{KvBound::unbounded()};
  for (int i : {-1, 0, 3, 4, 17, 38, 39, 41}) {
    bounds.push_back(KvBound::included(key(i)));
    bounds.push_back(KvBound::excluded(key(i)));
  }
  auto inside = [](const Bytes& k, const KvBound& s, const KvBound& e) {
    const bool after = s.kind == KvBound::Kind::Unbounded || (s.kind == KvBound::Kind::Included ? k >= s.key : k > s.key);
    const bool before = e.kind == KvBound::Kind::Unbounded || (e.kind == KvBound::Kind::Included ? k <= e.key : k < e.key);
    return after && before;
  };
  for (const KvBound& start : bounds) {
    for (const KvBound& end : bounds) {
      std::vector<std::pair<Bytes, Bytes>> want;
      for (const auto& [k, v] : model) {
        if (!v.empty() && inside(k, start, end)) want.emplace_back(k, v);
      }
      for (int order = 0; order < 3; ++order) {
        auto it = store.scan(start, end);
        std::vector<std::pair<Bytes, Bytes>> front, back;
        // Order 0 reads only from the front, 1 only from the back, and 2 alternates, starting at
        // the front. Both ends draw on one iterator, so the first empty answer from either must
        // mean that the range is used up.
        for (bool at_front = order != 1;; at_front = order == 2 ? !at_front : at_front) {
          auto item = at_front ? it->next() : it->next_back();
          if (!item) break;
          (at_front ? front : back).emplace_back(item->key, item->value);
        }
        // Items from the back arrive in descending order, so they are appended reversed; a key
        // given by both ends would show as a duplicate.
        front.insert(front.end(), back.rbegin(), back.rend());
        ASSERT_EQ(front, want) << "order " << order;
      }
    }
  }
}

TEST(MemStore, NewestTombstoneHidesOlderValue) {
  MemKvStore older;
  older.set(b("k"), b("old"));
  Bytes t1 = *older.export_bytes();
  MemKvSettings keep;
  // The tombstone must reach the exported table, or t2 would be empty and the old value would come
  // back.
  keep.should_encode_none = true;
  MemKvStore newer(keep);
  newer.remove(b("k"));
  Bytes t2 = *newer.export_bytes();
  MemKvStore store;
  ASSERT_FALSE(store.import_bytes(t1));
  ASSERT_FALSE(store.import_bytes(t2));
  EXPECT_FALSE(store.get(b("k")));
  // This store does not encode tombstones, so once the layers are merged both the old value and
  // its tombstone vanish.
  auto out = store.export_bytes();
  ASSERT_TRUE(out.ok());
  EXPECT_TRUE(out->empty());
}

TEST(MemStore, CompactionTiers) {
  auto table_of = [](int n, const std::string& prefix) {
    MemKvSettings s;
    // Uncompressed tables keep their size in step with their entry count, which repeated 'x'
    // values would otherwise spoil.
    s.compression = CompressionType::None;
    MemKvStore store(s);
    for (int i = 0; i < n; ++i) store.set(b(prefix + std::to_string(i)), Bytes(20, 'x'));
    return *store.export_bytes();
  };
  MemKvSettings s;
  s.compression = CompressionType::None;
  MemKvStore store(s);
  ASSERT_FALSE(store.import_bytes(table_of(200, "a")));
  ASSERT_FALSE(store.import_bytes(table_of(10, "b")));
  ASSERT_FALSE(store.import_bytes(table_of(10, "c")));
  ASSERT_TRUE(store.compact().ok());
  // Three tables become two, and since the prefixes keep all keys distinct, 200 + 10 + 10 must
  // survive.
  EXPECT_EQ(store.table_count(), 2u);
  EXPECT_EQ(store.len(), 220u);
  MemKvStore seven(s);
  int n = 2000;
  // Each table is about a third of the one before: 2001, 667, 223, 75, 25, 9 and 3 entries.
  // Compaction must still bring seven tables down to six or fewer.
  for (int i = 0; i < 7; ++i, n /= 3) ASSERT_FALSE(seven.import_bytes(table_of(n + 1, "t" + std::to_string(i))));
  ASSERT_TRUE(seven.compact().ok());
  EXPECT_LE(seven.table_count(), 6u);
}

// Random operations against std::map; every answer and every scan agrees at each step.
TEST(MemStoreModel, AgreesWithStdMap) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    MemKvSettings settings;
    settings.block_size = 64 + rng() % 512;
    settings.compression = seed % 2 ? CompressionType::LZ4 : CompressionType::None;
    settings.should_encode_none = seed % 3 == 0;
    MemKvStore store(settings);
    std::map<Bytes, Bytes> model;
    // Only 60 keys exist, so operations often hit the same key in memory and in tables.
    auto random_key = [&] { return b("k" + std::to_string(rng() % 60)); };
    // The length starts at 1 because an empty value would be a tombstone.
    auto random_value = [&] { return Bytes(1 + rng() % 40, static_cast<std::uint8_t>('a' + rng() % 26)); };
    for (int step = 0; step < 400; ++step) {
      Bytes key = random_key();
      switch (rng() % 8) {
        case 0:
        case 1: {
          Bytes v = random_value();
          store.set(key, v);
          model[key] = v;
          break;
        }
        case 2: {
          auto old = store.remove(key);
          auto it = model.find(key);
          EXPECT_EQ(old.has_value(), it != model.end());
          if (it != model.end()) model.erase(it);
          break;
        }
        case 3: {
          std::optional<Bytes> expected;
          // Half the time the swap expects absence. Otherwise it expects the current value, which
          // succeeds, or for a missing key a random one, which must fail.
          if (rng() % 2) expected = model.count(key) ? model[key] : random_value();
          Bytes v = random_value();
          bool model_ok = expected ? (model.count(key) && model[key] == *expected) : !model.count(key);
          EXPECT_EQ(store.compare_and_swap(key, expected, v), model_ok);
          if (model_ok) model[key] = v;
          break;
        }
        case 4: ASSERT_TRUE(store.compact().ok()); break;
        case 5: {
          auto bytes = store.export_bytes();
          ASSERT_TRUE(bytes.ok());
          MemKvStore fresh(settings);
          ASSERT_FALSE(fresh.import_bytes_verified(*bytes));
          // The run continues on the reimported copy, so later steps read from its table under a
          // fresh memory table.
          store = std::move(fresh);
          break;
        }
        default: {
          auto got = store.get(key);
          auto it = model.find(key);
          ASSERT_EQ(got.has_value(), it != model.end()) << "seed " << seed << " step " << step;
          if (got) EXPECT_EQ(*got, it->second);
          EXPECT_EQ(store.contains_key(key), it != model.end());
        }
      }
      if (step % 20 == 0) {
        std::vector<Bytes> forward, backward;
        auto fwd = store.scan(KvBound::unbounded(), KvBound::unbounded());
        while (auto item = fwd->next()) forward.push_back(item->key);
        auto bwd = store.scan(KvBound::unbounded(), KvBound::unbounded());
        while (auto item = bwd->next_back()) backward.insert(backward.begin(), item->key);
        std::vector<Bytes> expected;
        for (const auto& [k, v] : model) expected.push_back(k);
        ASSERT_EQ(forward, expected) << "seed " << seed << " step " << step;
        ASSERT_EQ(backward, expected);
        Bytes lo = random_key(), hi = random_key();
        // Equal keys are left as they are: included and excluded at the same key give an empty
        // range on both sides.
        if (hi < lo) std::swap(lo, hi);
        std::vector<Bytes> ranged, expected_range;
        auto r = store.scan(KvBound::included(lo), KvBound::excluded(hi));
        while (auto item = r->next()) ranged.push_back(item->key);
        for (auto it = model.lower_bound(lo); it != model.end() && it->first < hi; ++it) expected_range.push_back(it->first);
        ASSERT_EQ(ranged, expected_range);
      }
    }
  }
}

TEST(SharedKv, LockedCalls) {
  auto kv = SharedKvStore::create(MemKvSettings::defaults());
  kv_locked_set_many(kv, {});
  EXPECT_TRUE(kv_locked_is_empty(kv));
  kv_locked_set_many(kv, {{b("a"), b("1")}, {b("b"), b("2")}});
  // The export puts both keys into a table, so the set and remove that follow must override table
  // entries from memory.
  ASSERT_TRUE(kv_locked_export(kv).ok());
  kv_locked_set(kv, b("a"), b("3"));
  EXPECT_EQ(kv_locked_keys(kv), (std::set<Bytes>{b("a"), b("b")}));
  EXPECT_EQ(kv_locked_get(kv, b("a")), b("3"));
  // clone_shared gives a separate store, so removing the key from kv leaves the copy's value in
  // place.
  auto copy = kv.clone_shared();
  kv_locked_remove(kv, b("a"));
  EXPECT_EQ(kv_locked_keys(kv), (std::set<Bytes>{b("b")}));
  EXPECT_EQ(kv_locked_get(copy, b("a")), b("3"));
}

// An operation that ends by throwing leaves the store poisoned: every later call, through any
// handle and from any thread, stops instead of reading a half-changed store.
TEST(SharedKv, AThrowingOperationPoisonsTheStore) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the WebAssembly build compiles without exception catching";
#endif
  auto kv = SharedKvStore::create(MemKvSettings::defaults());
  kv_locked_set(kv, b("a"), b("1"));
  EXPECT_FALSE(kv.poisoned());
  EXPECT_THROW(kv.with([](MemKvStore& store) -> int {
    // The write lands before the throw, leaving exactly the half-done change that poisoning guards
    // against.
    store.set(b("a"), b("half"));
    throw std::runtime_error("failed part-way");
  }),
               std::runtime_error);
  EXPECT_TRUE(kv.poisoned());
#if GTEST_HAS_DEATH_TEST
  // Unlike clone_shared, copying the handle shares the same store, and with it the poisoned state.
  const SharedKvStore other_handle = kv;
  EXPECT_DEATH(kv_locked_get(other_handle, b("a")), "poisoned mutex");
  EXPECT_DEATH(std::thread([&] { kv_locked_set(kv, b("b"), b("2")); }).join(), "poisoned mutex");
  EXPECT_DEATH(kv.clone_shared(), "poisoned mutex");
#endif
}

}  // namespace
}  // namespace kelm::mem_store_test
