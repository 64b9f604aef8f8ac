// Size accounting of the op log (see oplog_size.hpp).
//
// The op count sums the counters in 64-bit arithmetic: summed in 32 bits, as the counters are
// held, the total of several peers would wrap once their ops pass 2^31 together and report a
// negative or tiny count.
#include "kelm/oplog/oplog_size.hpp"

#include "kelm/core/size_estimate.hpp"

namespace kelm {

namespace {

constexpr std::size_t kInlineStartPeers = 4;

std::int64_t counter_sum(const VersionVector& vv) {
  std::int64_t sum = 0;
  for (const auto& [peer, counter] : vv) sum += counter;
  return sum;
}

}  // namespace

std::uint64_t oplog_total_change_len(const ChangeDag& dag) {
  // Summed in 64 bits: a 32-bit sum would wrap once the peers' ops pass 2^31 together.
  const std::int64_t ops = counter_sum(dag.vv()) - counter_sum(dag.shallow_start_vv());
  return ops > 0 ? static_cast<std::uint64_t>(ops) : 0;
}

std::uint64_t OpLogMemory::total() const {
  std::uint64_t sum = 0;
  for (std::uint64_t part : {dag, arena, change_blocks, kv_footprint, op_count, history_cache, kv_extra}) {
    sum = saturating_add(sum, part);
  }
  return sum;
}

std::uint64_t parsed_changes_memory(const std::vector<Change>& changes) {
  std::uint64_t sum = 0;
  for (const Change& c : changes) {
    sum = saturating_add(sum, saturating_add(128, saturating_mul(40, c.ops.size())));
    for (const Op& op : c.ops) sum = saturating_add(sum, op_content_estimated_size(op.content));
  }
  return sum;
}

std::uint64_t change_block_memory(const ChangesBlock& block) {
  std::uint64_t sum = 200;
  if (block.changes && !block.changes->empty()) {
    sum = saturating_add(sum, saturating_add(parsed_changes_memory(*block.changes), block.estimated_size));
  }
  if (block.bytes) sum = saturating_add(sum, block.bytes->bytes().size());
  return sum;
}

OpLogMemory oplog_estimate_memory(const OpLog& oplog, const OpLogMemorySources& sources) {
  OpLogMemory m;
  const ChangeStore& store = oplog.store();
  m.kv_footprint = store.kv().with([](MemKvStore& s) { return s.memory_footprint(); });
  for (const auto& block : store.blocks()) m.change_blocks = saturating_add(m.change_blocks, change_block_memory(*block));
  const ChangeDag& dag = oplog.dag();
  SizeEstimate graph;
  graph.add(saturating_mul(208, dag.node_count())).add(saturating_mul(16, dag.vv().size()));
  // A start version of up to four peers is held inline; beyond that it is a persistent map.
  if (dag.shallow_start_vv().size() > kInlineStartPeers) graph.add(saturating_mul(28, dag.shallow_start_vv().size()));
  for (const Frontiers* f : {&dag.frontiers(), &dag.shallow_start_frontiers(), &dag.shallow_root_deps()}) {
    graph.add(saturating_mul(16, f->len()));
  }
  m.dag = graph.total();
  if (sources.arena) m.arena = arena_estimate_memory(*sources.arena);
  if (sources.history_cache) m.history_cache = sources.history_cache();
  m.kv_extra = store.kv().with([](MemKvStore& s) { return s.extra_size(); });
  m.op_count = oplog.op_count();
  return m;
}

}  // namespace kelm
