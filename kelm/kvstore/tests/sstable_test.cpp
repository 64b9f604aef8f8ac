/*
 * Builds tables in memory with SsTableBuilder, reads finished bytes back through SsTable::import,
 * and checks lookups, walks, range iterators and exact error texts. The refusal tests patch bytes
 * of a good table, so their offset arithmetic spells out the layout: a 5-byte header, data blocks,
 * then an index of block count, entries, checksum and, in the last 4 bytes, the index's own
 * offset. A change to that layout needs those offsets changed too. build() and import() create a
 * block cache per call, so tables do not share cached blocks.
 */
#include <gtest/gtest.h>

#include <xxhash.h>

#include <set>
#include <tuple>
#include <vector>

#include "kelm/kvstore/kv_iter.hpp"
#include "kelm/kvstore/sstable.hpp"
#include "kelm/kvstore/table_walk.hpp"

namespace kelm::sstable_test {
namespace {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }
// Zero padding makes byte order equal numeric order: key00009 sorts before key00010, while
// unpadded key10 would sort before key9. The tests rely on this when they add keys by rising i and
// compare ranges.
Bytes key_of(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "key%05d", i);
  return b(buf);
}

SsTablePtr build(int n, std::uint64_t block_size = 256, bool bloom = false,
                 CompressionType compression = CompressionType::LZ4) {
  SsTableBuilder builder(block_size, compression, false, bloom);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(builder.add(key_of(i), b("value" + std::to_string(i))).ok());
  return std::move(builder.finish(SharedBlockCache::create())).value();
}

// deep and verify switch two separate checks: verify compares block checksums, deep refuses blocks
// that do not decode. With both off, damage inside a block can pass import.
base::Result<SsTablePtr, KelmError> import(const Bytes& bytes, bool deep = true, bool verify = true) {
  return SsTable::import(std::make_shared<const Bytes>(bytes), deep, verify, SharedBlockCache::create());
}

TEST(SsTableFile, EmptyTable) {
  auto table = build(0);
  // 4 magic bytes, 1 version byte, 4 for the block count, 4 for the checksum and 4 for meta_offset
  // make 17.
  ASSERT_EQ(table->bytes().size(), 17u);
  // n = 0, the xxHash32 of no bytes with the table seed, meta_offset 5.
  EXPECT_EQ(XXH32(nullptr, 0, kKvChecksumSeed), 0xD0B7983Cu);
  EXPECT_EQ(table->bytes(), (Bytes{0x4B, 0x45, 0x4C, 0x4D, 0, 0, 0, 0, 0, 0x3C, 0x98, 0xB7, 0xD0, 5, 0, 0, 0}));
  auto back = import(table->bytes());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ((*back)->block_count(), 0u);
  EXPECT_TRUE((*back)->first_key().empty());
  EXPECT_FALSE((*back)->contains_key(b("a")));
  EXPECT_FALSE(table_range_iter(*back, KvBound::unbounded(), KvBound::unbounded(), true)->next());
}

TEST(SsTableFile, RoundTripAndLookups) {
  auto table = build(500);
  EXPECT_GT(table->block_count(), 5u);
  auto back = import(table->bytes());
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  for (int i = 0; i < 500; i += 37) {
    EXPECT_EQ(table_get(**back, key_of(i)), b("value" + std::to_string(i)));
  }
  // key00000x sorts between key_of(0) and key_of(1), so it misses inside the table's range; a and
  // z miss before and after it.
  EXPECT_FALSE(table_get(**back, b("key00000x")));
  EXPECT_FALSE(table_get(**back, b("a")));
  EXPECT_FALSE(table_get(**back, b("z")));
  EXPECT_EQ((*back)->first_key(), key_of(0));
  EXPECT_EQ((*back)->last_key(), key_of(499));
}

// The walk that dumps a table: every entry in key order with its length and first bytes, a large
// value streamed rather than decoded whole.
TEST(SsTableWalk, EntriesWithHeadsAndLengths) {
  SsTableBuilder builder(256, CompressionType::LZ4, false, false);
  const Bytes big(300000, 7);
  ASSERT_TRUE(builder.add(b("a"), b("short")).ok());
  // The value is far above the 256-byte block size and takes a block of its own, so c has to open
  // a third one.
  ASSERT_TRUE(builder.add(b("b"), big).ok());
  ASSERT_TRUE(builder.add(b("c"), Bytes(40, 1)).ok());
  auto built = builder.finish(SharedBlockCache::create());
  ASSERT_TRUE(built.ok());
  auto table = import((*built)->bytes());
  ASSERT_TRUE(table.ok()) << table.error().to_string();
  std::vector<std::pair<std::size_t, std::size_t>> blocks;
  std::vector<std::tuple<Bytes, Bytes, std::uint64_t>> entries;
  auto walked = walk_table_entries(
      **table, 32, [&](std::size_t i, std::size_t n) { blocks.emplace_back(i, n); },
      [&](const WalkedEntry& e) { entries.emplace_back(Bytes(e.key.begin(), e.key.end()), Bytes(e.head.begin(), e.head.end()), e.len); });
  ASSERT_TRUE(walked.ok());
  EXPECT_EQ(blocks, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 1}, {2, 1}}));
  ASSERT_TRUE((*table)->metas()[1].is_large);
  const std::vector<std::tuple<Bytes, Bytes, std::uint64_t>> expected = {
      {b("a"), b("short"), 5}, {b("b"), Bytes(32, 7), 300000}, {b("c"), Bytes(32, 1), 40}};
  EXPECT_EQ(entries, expected);
}

TEST(SsTableImport, RefusalTable) {
  Bytes good = build(100)->bytes();
  Bytes version1 = good;
  version1[4] = 1;
  Bytes nine = {0x4B, 0x45, 0x4C, 0x4D, 0, 0, 0, 0, 0};
  // Flags of the first index entry: after meta_offset, n, offset and the first key.
  std::uint32_t meta_offset = load_u32_le(good.data() + good.size() - 4);
  // 4 bytes of count, 4 of offset, 2 of key length and the 8-byte key put the flags at meta_offset
  // + 18.
  std::size_t flags_at = meta_offset + 4 + 4 + 2 + key_of(0).size();
  Bytes flags2 = good, flags82 = good, key_flip = good, past = good, block_flip = good, offset4 = good;
  // 0x02 and 0x82 are both reported as type 2, so the top bit is not part of the type. The edits
  // also make the index checksum stale, yet the type error is the one returned.
  flags2[flags_at] = 0x02;
  flags82[flags_at] = 0x82;
  // Changes a letter of the first key and leaves its length alone, so the index still parses and
  // the checksum is what reports it.
  key_flip[meta_offset + 4 + 4 + 2] ^= 1;
  // Turns the first key's length into 65535, more than the file has left.
  past[meta_offset + 4 + 4] = 0xff;
  past[meta_offset + 4 + 5] = 0xff;
  block_flip[8] ^= 1;
  offset4[meta_offset + 4] = 4;
  struct Case {
    Bytes bytes;
    std::string error;
  };
  const Case cases[] = {
      {Bytes(good.begin(), good.begin() + 8), "Decode error: (Invalid sstable bytes)"},
      {nine, "Decode error: (Invalid bytes)"},
      {Bytes{'K', 'E', 'L', 'X', 0, 0, 0, 0, 0}, "Decode error: (Invalid magic number)"},
      {version1, "Decode error: (Invalid schema version 1, current support max version is 0)"},
      {flags2, "Decode error: (Invalid compression type: 2)"},
      {flags82, "Decode error: (Invalid compression type: 2)"},
      {key_flip, "Decode error: Checksum mismatch. The data is corrupted."},
      {past, "Decode error: (Invalid bytes)"},
      {block_flip, "Decode error: Checksum mismatch. The data is corrupted."},
  };
  for (const auto& c : cases) {
    auto got = import(c.bytes, false, true);
    ASSERT_FALSE(got.ok()) << c.error;
    EXPECT_EQ(got.error().to_string(), c.error);
  }
  EXPECT_TRUE(import(block_flip, false, false).ok());
  // An offset of 4 needs the index checksum fixed to reach the offset check.
  std::size_t n_blocks = load_u32_le(good.data() + meta_offset);
  (void)n_blocks;
  // The last 8 bytes are the index checksum and meta_offset, so entries_end is also where the
  // checksum is stored.
  std::size_t entries_end = good.size() - 8;
  // The sum starts after the 4-byte count, which it does not cover; that is why an empty table
  // stores the hash of no bytes.
  std::uint32_t sum = XXH32(offset4.data() + meta_offset + 4, entries_end - meta_offset - 4, kKvChecksumSeed);
  for (int i = 0; i < 4; ++i) offset4[entries_end + i] = static_cast<std::uint8_t>(sum >> (8 * i));
  auto got = import(offset4, false, false);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().to_string(), "Decode error: (Invalid bytes)");
}

// With both checks asked for, a damaged block is a checksum mismatch; the deep check alone
// refuses it as bytes that do not decode.
TEST(SsTableImport, BlockChecksumsComeBeforeTheDeepCheck) {
  Bytes plain = build(100, 256, false, CompressionType::None)->bytes();
  const std::uint32_t meta_offset = load_u32_le(plain.data() + plain.size() - 4);
  // The second index entry's offset ends the first block: its entry count sits just before the
  // block's 4-byte checksum.
  auto u16 = [&](std::size_t i) { return std::size_t(plain[i]) | std::size_t(plain[i + 1]) << 8; };
  // at now points to the first entry's key length. With 8-byte keys the next two steps add 11
  // (length, key, flags) and 10 (last key's length and bytes), so the second entry's offset is at
  // meta_offset + 29.
  std::size_t at = meta_offset + 4 + 4;
  at += 2 + u16(at) + 1;
  at += 2 + u16(at);
  const std::uint32_t second = load_u32_le(plain.data() + at);
  Bytes no_entries = plain;
  // The 2-byte count becomes zero and the block checksum is left stale, so verify and deep each
  // have something to refuse.
  no_entries[second - 6] = 0;
  no_entries[second - 5] = 0;
  struct Case {
    bool deep, verify;
    std::string error;
  };
  const Case cases[] = {
      {true, true, "Decode error: Checksum mismatch. The data is corrupted."},
      {true, false, "Decode error: (Invalid bytes)"},
      {false, true, "Decode error: Checksum mismatch. The data is corrupted."},
  };
  for (const Case& c : cases) {
    auto got = import(no_entries, c.deep, c.verify);
    ASSERT_FALSE(got.ok()) << c.deep << c.verify;
    EXPECT_EQ(got.error().to_string(), c.error) << c.deep << c.verify;
  }
  EXPECT_TRUE(import(no_entries, false, false).ok());
}

TEST(SsTableBloom, SizesAndAnswers) {
  struct Case {
    int keys;
    std::uint64_t bits;
  };
  for (const auto& c : {Case{6, 64}, Case{7, 128}, Case{100, 1024}}) {
    auto table = build(c.keys, 4096, true);
    ASSERT_TRUE(table->bloom());
    EXPECT_EQ(table->bloom()->bit_len(), c.bits);
    // A Bloom filter may give false positives but must never deny a stored key, so only keys that
    // are present are asked for.
    for (int i = 0; i < c.keys; ++i) EXPECT_TRUE(table->contains_key(key_of(i)));
  }
  EXPECT_FALSE(build(3, 4096, false)->bloom());
}

TEST(SsTableBuilderRules, TombstonesAndRefusals) {
  SsTableBuilder builder(4096, CompressionType::None, false, true);
  // Empty values are accepted by add but leave no entry here: with a and c dropped, b is both
  // first and last key.
  ASSERT_TRUE(builder.add(b("a"), {}).ok());
  ASSERT_TRUE(builder.add(b("b"), b("1")).ok());
  ASSERT_TRUE(builder.add(b("c"), {}).ok());
  auto table = std::move(builder.finish(SharedBlockCache::create())).value();
  EXPECT_EQ(table->first_key(), b("b"));
  EXPECT_EQ(table->last_key(), b("b"));
  SsTableBuilder big(4096, CompressionType::None, false, false);
  // Key lengths are stored in 2 bytes, so 65535 is the longest key that fits. The refused add
  // leaves the builder usable, as the next add and finish show.
  auto refused = big.add(Bytes(65536, 'k'), b("v"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ArgErr);
  EXPECT_TRUE(big.add(Bytes(65535, 'k'), b("v")).ok());
  EXPECT_TRUE(big.finish(SharedBlockCache::create()).ok());
}

TEST(SsTableBuilderRules, AddBlockReusesStoredBytes) {
  auto source = build(40, 256, false, CompressionType::LZ4);
  auto block = source->block_decode(1);
  ASSERT_TRUE(block->stored());
  // The same compression type lets the block's stored bytes go into the new table unchanged; a
  // builder set to None has to write the block in its own form instead.
  SsTableBuilder same(256, CompressionType::LZ4, false, false);
  ASSERT_TRUE(same.add_block(block).ok());
  auto t1 = std::move(same.finish(SharedBlockCache::create())).value();
  BytesView stored = t1->read_stored_block(0);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), block->stored()->first.begin(), block->stored()->first.end()));
  SsTableBuilder other(256, CompressionType::None, false, false);
  ASSERT_TRUE(other.add_block(block).ok());
  auto t2 = std::move(other.finish(SharedBlockCache::create())).value();
  EXPECT_EQ(t2->metas()[0].compression, CompressionType::None);
  EXPECT_TRUE(import(t2->bytes()).ok());
}

TEST(SsTableIter, RangesBothEnds) {
  auto table = build(300, 128);
  auto collect = [&](const KvBound& s, const KvBound& e) {
    std::vector<Bytes> keys;
    auto it = table_range_iter(table, s, e, true);
    while (auto item = it->next()) keys.push_back(item->key);
    return keys;
  };
  EXPECT_EQ(collect(KvBound::unbounded(), KvBound::unbounded()).size(), 300u);
  auto part = collect(KvBound::excluded(key_of(0)), KvBound::excluded(key_of(299)));
  ASSERT_EQ(part.size(), 298u);
  EXPECT_EQ(part.front(), key_of(1));
  EXPECT_EQ(part.back(), key_of(298));
  EXPECT_EQ(collect(KvBound::included(b("a")), KvBound::included(key_of(2))).size(), 3u);
  EXPECT_TRUE(collect(KvBound::included(b("z")), KvBound::unbounded()).empty());
  // Alternating ends meet in the middle without repeating an entry.
  auto it = table_range_iter(table, KvBound::included(key_of(10)), KvBound::included(key_of(60)), true);
  std::set<Bytes> seen;
  // insert().second is false for a key already seen, so an entry returned from both ends fails.
  // Keys 10 to 60 inclusive are 51.
  for (bool front = true;; front = !front) {
    auto item = front ? it->next() : it->next_back();
    if (!item) break;
    EXPECT_TRUE(seen.insert(item->key).second);
  }
  EXPECT_EQ(seen.size(), 51u);
}

// Every pair of bounds over a table of many small blocks (keys between, on and beyond the
// table's keys, each bound included, excluded or open), read forwards, backwards and from both
// ends by turns, against the keys the bounds select.
TEST(SsTableIter, EveryRangeFromEitherEndMatchesTheSelectedKeys) {
  auto table = build(60, 96);
  ASSERT_GT(table->block_count(), 5u);
  std::vector<Bytes> keys;
  for (int i = 0; i < 60; ++i) keys.push_back(key_of(i));
  std::vector<Bytes> probes{b("a"), b("z")};
  // 20 keys and 20 in-between probes join a and z, giving 42 probes and, with the open bound, 85
  // bounds: 7225 pairs, each read three ways.
  for (int i = 0; i < 60; i += 3) {
    probes.push_back(key_of(i));
    Bytes between = key_of(i);
    // Appending to key00003 gives a string that sorts after it and before key00004.
    between.push_back('!');
    probes.push_back(between);
  }
  std::vector<KvBound> bounds{KvBound::unbounded()};
  for (const Bytes& p : probes) {
    bounds.push_back(KvBound::included(p));
    bounds.push_back(KvBound::excluded(p));
  }
  auto after_start = [](const Bytes& k, const KvBound& s) {
    return s.kind == KvBound::Kind::Unbounded || (s.kind == KvBound::Kind::Included ? k >= s.key : k > s.key);
  };
  auto before_end = [](const Bytes& k, const KvBound& e) {
    return e.kind == KvBound::Kind::Unbounded || (e.kind == KvBound::Kind::Included ? k <= e.key : k < e.key);
  };
  for (const KvBound& start : bounds) {
    // Pairs whose start lies beyond their end are included; want is then empty and the iterator
    // must return nothing.
    for (const KvBound& end : bounds) {
      std::vector<Bytes> want;
      for (const Bytes& k : keys) {
        if (after_start(k, start) && before_end(k, end)) want.push_back(k);
      }
      // 0 reads forwards, 1 backwards, 2 by turns starting at the front. The first empty answer,
      // from either end, ends the read.
      for (int order = 0; order < 3; ++order) {
        auto it = table_range_iter(table, start, end, order != 1);
        std::vector<Bytes> front, back;
        for (bool at_front = order != 1;; at_front = order == 2 ? !at_front : at_front) {
          auto item = at_front ? it->next() : it->next_back();
          if (!item) break;
          (at_front ? front : back).push_back(item->key);
        }
        // Keys taken from the back arrive in descending order: front {1, 2} and back {4, 3} must
        // join as 1, 2, 3, 4.
        front.insert(front.end(), back.rbegin(), back.rend());
        ASSERT_EQ(front, want) << "order " << order << " start " << int(start.kind) << as_string_view(start.key)
                               << " end " << int(end.kind) << as_string_view(end.key);
      }
    }
  }
}

TEST(BlockCacheUse, DecodeOnceAndBudget) {
  auto table = build(300, 128);
  auto cache = table->block_cache();
  EXPECT_EQ(SharedBlockCache::create().max_bytes(), 4194304u);
  EXPECT_EQ(SharedBlockCache::create().used_bytes(), 0u);
  auto b1 = table->block_cached(2);
  auto b2 = table->block_cached(2);
  EXPECT_EQ(b1.get(), b2.get());
  EXPECT_GT(cache.used_bytes(), 0u);
  cache.set_max_bytes(4194304);
  EXPECT_EQ(table->block_cached(2).get(), b1.get());
  cache.set_max_bytes(0);
  // With a budget of 0 nothing is kept, so two calls give two objects. Both results are alive
  // during the comparison, so equal addresses cannot come from reused memory.
  EXPECT_NE(table->block_cached(2).get(), table->block_cached(2).get());
  auto child = SharedBlockCache::create();
  child.set_parent(child);
  EXPECT_TRUE(child.effective().same_as(child));
  auto parent = SharedBlockCache::create();
  child.set_parent(parent);
  EXPECT_TRUE(child.effective().same_as(parent));
  EXPECT_EQ(child.own_used_bytes(), 0u);
  // Setting a budget on the child makes it use its own cache again, although a parent is set.
  child.set_max_bytes(1000);
  EXPECT_TRUE(child.effective().same_as(child));
}

}  // namespace
}  // namespace kelm::sstable_test
