/*
 * Visits a table's entries in block order, streaming a large block's value and decoding a normal
 * block whole. The views passed to on_entry point into a local buffer or a block released after
 * its turn, so a callback must copy whatever it keeps.
 */
#include "kelm/kvstore/table_walk.hpp"

#include <algorithm>

namespace kelm {

base::Result<void, KelmError> walk_table_entries(const SsTable& table, std::size_t head_len,
                                                 const std::function<void(std::size_t block, std::size_t entries)>& on_block,
                                                 const std::function<void(const WalkedEntry&)>& on_entry) {
  for (std::size_t i = 0; i < table.block_count(); ++i) {
    const BlockMeta& meta = table.metas()[i];
    if (meta.is_large) {
      Bytes head;
      WF_TRY(std::uint64_t len, table.stream_large_value(i, [&](BytesView piece) {
        // Once the head is full, wanted is 0, but streaming goes on to learn the length: with
        // head_len 32, two 20-byte pieces add 20, then 12.
        const std::size_t wanted = std::min(piece.size(), head_len - std::min(head.size(), head_len));
        head.insert(head.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(wanted));
      }));
      on_block(i, 1);
      on_entry(WalkedEntry{meta.first_key, head, len});
      continue;
    }
    BlockPtr block = table.block_decode(i);
    on_block(i, block->len());
    for (std::size_t e = 0; e < block->len(); ++e) {
      auto entry = block->entry(e);
      on_entry(WalkedEntry{entry.key, entry.value.first(std::min(entry.value.size(), head_len)), entry.value.size()});
    }
  }
  return {};
}

}  // namespace kelm
