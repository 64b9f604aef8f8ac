// Conversions between a block's stored bytes and its parsed form.
//
// A stored block's Lamport end is its last change's Lamport time plus that change's length. The
// header reader already refuses a block whose Lamport end passes 32 bits ("Decode block error:
// invalid lamport"), so a block whose last change has Lamport 2^32 - 1 and length 1 is refused
// with that text, never with "lamport overflow" here; the header's rule is the one followed. A
// last change whose counters run backwards, which the header reader lets through, is corrupt.
#include <algorithm>

#include "kelm/core/panic.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/oplog/change_store/change_store_queries.hpp"

namespace kelm {

const std::vector<Change>& ChangesBlock::change_list() const {
  if (!changes) panic("a change reference is read from a block that holds only bytes");
  return *changes;
}

base::Result<std::shared_ptr<ChangesBlock>, KelmError> block_from_stored_bytes(Bytes stored) {
  const std::uint64_t size = stored.size();
  auto bytes = std::make_shared<const BlockBytes>(std::move(stored));
  WF_TRY(const DecodedBlockHeader* header, bytes->header());
  if (header->counters.size() < 2) return base::Err(KelmError::decode_error("Decode block error: missing counters"));
  if (header->lamports.empty()) return base::Err(KelmError::decode_error("Decode block error: missing lamports"));
  const std::int64_t last_len = std::int64_t(header->counters.back()) - header->counters[header->counters.size() - 2];
  // The header reader derives the last change's Lamport as the block's Lamport end minus that
  // change's length and refuses an end past 32 bits ("invalid lamport"), so adding the length back
  // stays in range. Only a negative last length, which the header reader lets through, would not.
  if (last_len < 0) return base::Err(KelmError::decode_data_corruption_error());
  const Lamport lamport_end = header->lamports.back() + static_cast<Lamport>(last_len);
  auto block = std::make_shared<ChangesBlock>();
  block->peer = header->peer;
  block->counter_start = header->counters.front();
  block->counter_end = header->counters.back();
  block->lamport_start = header->lamports.front();
  block->lamport_end = lamport_end;
  block->estimated_size = size;
  block->bytes = std::move(bytes);
  block->flushed = true;  // the table already holds these bytes
  return block;
}

base::Result<void, KelmError> ensure_block_parsed(ChangesBlock& block, ContainerTable& arena) {
  if (block.changes) return {};
  if (!block.bytes) panic("a block holds neither changes nor bytes");
  WF_TRY(auto changes, parse_block_bytes(*block.bytes, arena));
  block.changes = std::make_shared<std::vector<Change>>(std::move(changes));
  block.parsed_bytes = ParsedBytesCache{};
  block.parsed_extent = arena.extent();
  return {};
}

base::Result<std::vector<Change>*, KelmError> block_changes_mut(ChangesBlock& block, ContainerTable* arena) {
  if (!block.parsed()) {
    if (!arena) panic("a block held in bytes only is parsed with the store's arena");
    WF_TRY_VOID(ensure_block_parsed(block, *arena));
  }
  // A reader (or a rollback journal) may hold the vector: change a private copy.
  if (block.changes.use_count() > 1) block.changes = std::make_shared<std::vector<Change>>(*block.changes);
  block.bytes.reset();
  block.parsed_bytes = ParsedBytesCache{};
  return block.changes.get();
}

std::vector<DagNode> block_dag_nodes(const ChangesBlock& block) {
  std::vector<DagNode> nodes;
  auto node = [&](Counter cnt, std::uint32_t len, Lamport lamport, Frontiers deps) {
    DagNode n;
    n.peer = block.peer;
    n.cnt = cnt;
    n.len = len;
    n.lamport = lamport;
    n.deps = std::move(deps);
    nodes.push_back(std::move(n));
  };
  if (block.changes) {
    nodes.reserve(block.changes->size());
    for (const Change& c : *block.changes) node(c.id.counter, atom_len(c), c.lamport, c.deps);
    return nodes;
  }
  auto header = block.bytes->header();
  if (!header) panic("a stored block's header decodes: " + header.error().to_string());
  const DecodedBlockHeader& h = **header;
  nodes.reserve(h.deps.size());
  for (std::size_t i = 0; i < h.deps.size() && i + 1 < h.counters.size(); ++i) {
    node(h.counters[i], static_cast<std::uint32_t>(h.counters[i + 1] - h.counters[i]), h.lamports[i], h.deps[i]);
  }
  return nodes;
}

base::Result<std::shared_ptr<ChangesBlock>, KelmError> block_stored_under(ID key, Bytes bytes) {
  WF_TRY(auto block, block_from_stored_bytes(std::move(bytes)));
  if (block->peer != key.peer || block->counter_start != key.counter) {
    return base::Err(KelmError::decode_data_corruption_error());
  }
  return block;
}

std::optional<OpRef> op_at_counter(const std::shared_ptr<const ChangesBlock>& block, std::size_t change_index,
                                   Counter counter) {
  if (!block->parsed()) panic("op_at_counter on a block that holds only bytes");
  if (change_index >= block->change_list().size()) panic("op_at_counter: change index out of range");
  const Change& change = block->change_list()[change_index];
  const std::optional<std::size_t> op = op_at_counter(change, counter);
  if (!op || *op >= change.ops.size()) return std::nullopt;
  return OpRef{block, change_index, *op};
}

}  // namespace kelm
