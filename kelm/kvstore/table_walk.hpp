// A key-value table's entries walked block by block without holding its decoded blocks: each
// normal block is decoded, visited and dropped; a large block's value is streamed, and only its
// first bytes are kept. Memory stays near one normal block, whatever the blocks expand to.
//
//   kelm::walk_table_entries(table, 32, [](std::size_t block, std::size_t entries) { … },
//                            [](const kelm::WalkedEntry& e) { e.key; e.head; e.len; });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/result.hpp"
#include "kelm/kvstore/sstable.hpp"

namespace kelm {

struct WalkedEntry {
  BytesView key;
  BytesView head;  // the value's first bytes, at most the head length asked for
  std::uint64_t len = 0;
};

// Calls on_block before the entries of each block, then on_entry for every entry in key order.
base::Result<void, KelmError> walk_table_entries(const SsTable& table, std::size_t head_len,
                                                 const std::function<void(std::size_t block, std::size_t entries)>& on_block,
                                                 const std::function<void(const WalkedEntry&)>& on_entry);

}  // namespace kelm
