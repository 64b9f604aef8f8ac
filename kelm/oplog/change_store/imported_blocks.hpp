// Reading the change blocks that arrive from outside: a fast-updates body (length-prefixed
// blocks) and the op-log section of a fast snapshot (a key-value table of blocks).
//
//   WF_TRY(auto changes, kelm::decode_updates(body, arena_table, &log.store(), log.vv()));
//   WF_TRY(auto more, kelm::decode_oplog(snapshot_body, log.store(), arena_table));
//   log.import_changes(std::move(changes));
//
// Both return changes sorted by lamport (stable) and skip blocks the document already holds
// byte for byte; the op log's import checks them against its history.
#pragma once

#include <optional>
#include <vector>

#include "base/result.hpp"
#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm {

// One block of an update body: nothing when the document already stores these very bytes
// (and knows every op of the block), else its changes.
base::Result<std::optional<std::vector<Change>>, KelmError> decode_block_into_changes(BytesView block,
                                                                                   ContainerTable& table,
                                                                                   const ChangeStore* known,
                                                                                   const VersionVector& known_vv);

base::Result<std::vector<Change>, KelmError> decode_updates(BytesView body, ContainerTable& table,
                                                            const ChangeStore* known, const VersionVector& known_vv);

// The op-log section of a fast-snapshot body: u32 little-endian length, then the table bytes.
base::Result<std::vector<Change>, KelmError> decode_oplog(BytesView body, const ChangeStore& known,
                                                          ContainerTable& table);

// As decode_oplog, with the start of a trimmed history the section records (none: complete).
struct DecodedOplog {
  std::vector<Change> changes;
  std::optional<std::pair<VersionVector, Frontiers>> start_version;
};
base::Result<DecodedOplog, KelmError> decode_oplog_with_start(BytesView body, const ChangeStore& known,
                                                              ContainerTable& table);

}  // namespace kelm
