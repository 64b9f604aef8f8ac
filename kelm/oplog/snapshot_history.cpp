// Loading the history of a snapshot as it is stored: the change blocks stay encoded in the
// change store's table and are parsed the first time one of their changes is needed. What the
// causal graph needs (each change's counters, lamport and deps) comes from the block headers,
// so the graph is complete and checked before the load succeeds.

#include <algorithm>
#include <tuple>
#include <utility>

#include "kelm/core/panic.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/oplog_size.hpp"

namespace kelm {
namespace {

KelmError bad_history(const DagNode& node, const std::string& why) {
  return KelmError::decode_error("decode_snapshot: the change at " + to_string(ID{node.peer, node.cnt}) + " " + why);
}

// The changes of one block as graph nodes, checked to tile the block's counters.
base::Result<void, KelmError> collect_block_nodes(const ChangesBlock& block, std::vector<DagNode>& out) {
  std::vector<DagNode> nodes = block_dag_nodes(block);
  Counter next = block.counter_start;
  for (const DagNode& node : nodes) {
    if (node.len == 0 || node.cnt != next) return base::Err(bad_history(node, "does not continue its block"));
    next = node.ctr_end();
  }
  if (nodes.empty() || next != block.counter_end) {
    return base::Err(KelmError::decode_error("decode_snapshot: the block at " +
                                             to_string(ID{block.peer, block.counter_start}) +
                                             " does not cover its counter range"));
  }
  out.insert(out.end(), std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
  return {};
}

// The document lists its roots in the order its history first names them, as it does after
// decoding every change: the blocks' container lists give that order without decoding the ops.
base::Result<void, KelmError> register_roots_in_history_order(std::vector<std::shared_ptr<const ChangesBlock>> blocks,
                                                              ContainerTable& arena) {
  std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
    return std::tie(a->lamport_start, a->peer) < std::tie(b->lamport_start, b->peer);
  });
  for (const auto& block : blocks) {
    if (!block->bytes) continue;
    WF_TRY(std::vector<ContainerID> ids, block_bytes_container_ids(*block->bytes));
    for (const ContainerID& id : ids) {
      if (id.is_root()) arena.register_container(id);
    }
  }
  return {};
}

}  // namespace

// The eager import recomputes every lamport from the deps; a stored block keeps its own, so a
// snapshot whose lamports disagree with its deps is refused rather than trusted.
base::Result<void, KelmError> OpLog::insert_snapshot_node(const DagNode& node, std::int64_t latest_timestamp) {
  if (node.cnt != dag_.vv().get_or_zero(node.peer)) {
    return base::Err(bad_history(node, "skips or repeats ops of its peer"));
  }
  for (ID dep : node.deps.heads()) {
    if (dep.counter < 0 || dep.counter >= dag_.vv().get_or_zero(dep.peer)) {
      return base::Err(bad_history(node, "depends on " + to_string(dep) + ", which no earlier change holds"));
    }
  }
  auto lamport = dag_.next_lamport_strict(node.deps);
  if (!lamport || *lamport != node.lamport) return base::Err(bad_history(node, "has a lamport its deps do not give"));
  if (std::uint64_t(node.lamport) + node.len > 0xFFFFFFFFULL) {
    return base::Err(bad_history(node, "overruns the lamport range"));
  }
  if (node.cnt > 0) {
    const ID prev{node.peer, node.cnt - 1};
    bool follows = false;
    for (ID dep : node.deps.heads()) follows = follows || dep == prev || dag_.id_in_history(dep, prev).value_or(false);
    if (!follows) return base::Err(bad_history(node, "does not depend on " + to_string(prev)));
  }
  // Every change gets the latest timestamp: the graph's timestamp cache then ends at the value
  // the table recorded for its frontiers, without reading any change's metadata.
  dag_.handle_new_change(ID{node.peer, node.cnt}, node.lamport, latest_timestamp, node.deps,
                         static_cast<std::uint32_t>(node.len));
  return {};
}

base::Result<ImportStatus, KelmError> OpLog::load_snapshot_history(BytesView table) {
  if (!dag_.is_empty() || !pending_.empty() || scope_ || !dag_.shallow_start_vv().empty()) {
    panic("assertion failed: a snapshot's history loads into an empty op log");
  }
  if (!store_.arena()) panic("assertion failed: a snapshot's history loads into an op log with an arena");
  // A snapshot of an empty document loaded earlier leaves its table's version entries behind,
  // and the table is taken only into a store holding nothing.
  reset_to_empty();
  auto loaded = [&]() -> base::Result<ImportStatus, KelmError> {
    WF_TRY(ImportedVersion version, store_.import_all(table));
    if (version.start_version) {
      return base::Err(KelmError::decode_error(
          "decode_snapshot: the history starts at a trimmed version but the snapshot has no shallow root"));
    }
    // Bringing the blocks into memory decodes their headers only; a header that does not
    // decode refuses the snapshot.
    WF_TRY_VOID(store_.load_blocks_in_range(KeyBound::unbounded(), KeyBound::unbounded(), true));
    std::vector<DagNode> nodes;
    const auto blocks = store_.blocks();
    for (const auto& block : blocks) WF_TRY_VOID(collect_block_nodes(*block, nodes));
    // A dep always has a smaller lamport than its dependant, so lamport order is causal.
    std::sort(nodes.begin(), nodes.end(), [](const DagNode& a, const DagNode& b) {
      return std::tie(a.lamport, a.peer, a.cnt) < std::tie(b.lamport, b.peer, b.cnt);
    });
    for (const DagNode& node : nodes) WF_TRY_VOID(insert_snapshot_node(node, version.max_timestamp));
    if (!(dag_.frontiers() == version.frontiers)) {
      return base::Err(KelmError::decode_error("decode_snapshot: the stored frontiers are not the heads of the history"));
    }
    WF_TRY_VOID(register_roots_in_history_order(blocks, *store_.arena()));
    op_count_ = oplog_total_change_len(dag_);
    ImportStatus status;
    for (const auto& [peer, end] : dag_.vv()) {
      if (end > 0) status.applied.emplace(peer, std::make_pair(Counter(0), end));
    }
    return status;
  }();
  if (!loaded) reset_to_empty();
  return loaded;
}

void OpLog::reset_to_empty() {
  if (scope_) panic("assertion failed: no rollback scope is open while the op log is emptied");
  dag_ = ChangeDag();
  // A new table, decoding through the same cache.
  store_ = ChangeStore(store_.arena(), store_.block_cache());
  apply_merge_interval();
  pending_ = PendingChanges();
  history_->lock()->clear();
  op_count_ = 0;
}

PendingChanges OpLog::take_pending() {
  if (scope_) panic("assertion failed: no rollback scope is open while the held-back changes are taken out");
  return std::exchange(pending_, PendingChanges());
}

void OpLog::restore_pending(PendingChanges pending) {
  if (scope_) panic("assertion failed: no rollback scope is open while the held-back changes are put back");
  pending_ = std::move(pending);
}

}  // namespace kelm
