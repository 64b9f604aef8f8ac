// Debug forms of the key-value table's records.
//
//   kelm::debug_form(kelm::CompressionType::LZ4).plain();   // LZ4
//   kelm::debug_form(meta).plain();   // BlockMeta { offset: 0, is_large: false, compression_type: None, … }
//   kelm::debug_form(store).pretty();  // MemKvStore { mem_table: {…}, mem_table_bytes: …, ss_table: […], … }
//
// Keys, values and table bytes print as byte lists; a table's blocks print through its index.
#pragma once

#include "kelm/core/debug_form.hpp"
#include "kelm/kvstore/block_cache.hpp"
#include "kelm/kvstore/compress.hpp"
#include "kelm/kvstore/mem_store.hpp"
#include "kelm/kvstore/sstable.hpp"

namespace kelm {

DebugForm debug_form(CompressionType type);
DebugForm debug_form(const BlockMeta& meta);
DebugForm debug_form(const BloomFilter& filter);
DebugForm debug_form(const SharedBlockCache& cache);
DebugForm debug_form(const SsTable& table);
DebugForm debug_form(const MemKvStore& store);

}  // namespace kelm
