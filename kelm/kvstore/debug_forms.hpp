// Debug forms of the key-value table's records.
//
//   kelm::debug_form(kelm::CompressionType::LZ4).plain();   // LZ4
//   kelm::debug_form(meta).plain();   // BlockMeta { offset: 0, is_large: false, compression_type: None, … }
#pragma once

#include "kelm/core/debug_form.hpp"
#include "kelm/kvstore/compress.hpp"
#include "kelm/kvstore/sstable.hpp"

namespace kelm {

DebugForm debug_form(CompressionType type);
DebugForm debug_form(const BlockMeta& meta);
DebugForm debug_form(const BloomFilter& filter);

}  // namespace kelm
