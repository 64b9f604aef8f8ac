// An op log loaded from the flushed table of another, with the ops of one stored block
// overwritten so that the block does not parse: the first lookup of a change in it fails and
// the store records the failure.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "kelm/change_block/change_block.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm::test {

inline std::unique_ptr<OpLog> load_with_unreadable_block(const OpLog& source, ID block_key) {
  ChangeStore copy = source.store();
  EXPECT_TRUE(copy.flush_to_kv(source.vv(), source.frontiers(), *source.store().arena()).ok());
  MemKvStore kv = copy.kv().with([](MemKvStore& s) { return s.clone_store(); });
  Bytes block = *kv.get(id_to_key_bytes(block_key));
  auto envelope = read_block_envelope(block);
  EXPECT_TRUE(envelope.ok());
  if (envelope.ok()) {
    const auto ops_at = static_cast<std::size_t>(envelope->ops.data() - block.data());
    std::fill(block.begin() + ops_at, block.begin() + ops_at + envelope->ops.size(), 0xFF);
  }
  kv.set(id_to_key_bytes(block_key), block);
  auto loaded = std::make_unique<OpLog>(OpLogConfig{}, std::make_shared<SimpleContainerTable>());
  auto status = loaded->load_snapshot_history(kv.export_bytes().value());
  EXPECT_TRUE(status) << status.error().to_string();
  return loaded;
}

}  // namespace kelm::test
