/*
 * Pins the debug text of the table records, the block cache and the whole store, comparing it
 * exactly where the content is fixed. Where it depends on hashes, ids or table bytes, the tests
 * match a prefix or a fragment built from the object's own accessors. kFreshCache is reused inside
 * the texts of a child cache and of a store, so a change to the cache's form shows in both tests.
 */
#include "kelm/kvstore/debug_forms.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(KvDebugForms, Records) {
  EXPECT_EQ(debug_form(CompressionType::None).plain(), "None");
  EXPECT_EQ(debug_form(CompressionType::LZ4).plain(), "LZ4");
  BlockMeta meta;
  meta.offset = 12;
  meta.compression = CompressionType::LZ4;
  meta.first_key = {1, 2};
  meta.last_key = Bytes{3};
  EXPECT_EQ(debug_form(meta).plain(),
            "BlockMeta { offset: 12, is_large: false, compression_type: LZ4, first_key: [1, 2], last_key: Some([3]) }");
  // A large block carries no last key, so the optional is cleared and must print as None, where a
  // present key prints inside Some.
  meta.is_large = true;
  meta.last_key.reset();
  EXPECT_EQ(debug_form(meta).plain(),
            "BlockMeta { offset: 12, is_large: true, compression_type: LZ4, first_key: [1, 2], last_key: None }");
  BloomFilter filter = BloomFilter::from_hashes({BloomFilter::key_hash(meta.first_key)});
  std::string text = debug_form(filter).plain();
  // rfind from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("BloomFilter { bits: [", 0), 0u);
  EXPECT_NE(text.find("], bit_len: " + std::to_string(filter.bit_len()) + " }"), std::string::npos);
}

constexpr const char* kFreshCache =
    "SharedBlockCache { inner: SharedBlockCacheInner { max_bytes: 4194304, cache: None, has_explicit_max: false, "
    "has_parent: false, parent: None } }";

TEST(KvDebugForms, BlockCacheShowsItsStateAndParent) {
  SharedBlockCache cache = SharedBlockCache::create();
  EXPECT_EQ(debug_form(cache).plain(), kFreshCache);
  // A budget of 0 still counts as explicitly set, unlike the default cache above.
  SharedBlockCache child = SharedBlockCache::with_max_bytes(0);
  child.set_parent(cache);
  EXPECT_EQ(debug_form(child).plain(),
            std::string("SharedBlockCache { inner: SharedBlockCacheInner { max_bytes: 0, cache: None, "
                        "has_explicit_max: true, has_parent: true, parent: Some(") +
                kFreshCache + ") } }");
}

// The store's form prints what it holds, not only how much.
TEST(KvDebugForms, MemKvStorePrintsEntriesAndTables) {
  MemKvStore store;
  store.set(Bytes{1, 2}, Bytes{9});
  const std::string settings =
      ", block_size: 4096, compression_type: LZ4, should_encode_none: false, block_cache: " + std::string(kFreshCache) + " }";
  EXPECT_EQ(debug_form(store).plain(), "MemKvStore { mem_table: {[1, 2]: [9]}, mem_table_bytes: " +
                                           std::to_string(store.mem_table_bytes()) + ", ss_table: []" + settings);
  EXPECT_EQ(store.debug_string(), debug_form(store).plain());

  // The export moves the entry out of the memory table into one new table, hence the empty
  // mem_table and 0 bytes below.
  auto bytes = store.export_bytes();
  ASSERT_TRUE(bytes.ok());
  ASSERT_EQ(store.tables().size(), 1u);
  const SsTable& table = *store.tables().front();
  const std::string text = debug_form(store).plain();
  const std::string table_head = "MemKvStore { mem_table: {}, mem_table_bytes: 0, ss_table: [SsTable { id: " +
                                 std::to_string(table.id()) + ", backing: [";
  EXPECT_EQ(text.rfind(table_head, 0), 0u) << text;
  // The store is set to LZ4, yet this block stays uncompressed: its payload is 1 value byte, 2
  // offset bytes and 2 count bytes, too little for LZ4 to shrink.
  EXPECT_NE(text.find("first_key: [1, 2], last_key: [1, 2], meta: [BlockMeta { offset: 5, is_large: false, compression_type: None, "
                      "first_key: [1, 2], last_key: Some([1, 2]) }], "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(", meta_bytes: " + std::to_string(table.meta_bytes()) +
                      ", meta_offset: " + std::to_string(table.meta_offset())),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("bloom: None }], block_size: 4096"), std::string::npos);
  const std::string pretty = debug_form(store).pretty();
  EXPECT_EQ(pretty.rfind("MemKvStore {\n    mem_table: {},\n    mem_table_bytes: 0,\n    ss_table: [", 0), 0u) << pretty;
}

}  // namespace
}  // namespace kelm
