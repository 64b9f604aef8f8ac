/*
 * Diffs one tree by checking a cache of its ops out from one version to another. calculate_diff
 * locks the op log's history cache, has it indexed, and then uses the diff cache kept with the
 * tree's ops, which made_cache builds when there is none yet. Without indexed ops for the tree it
 * falls back to a scratch cache. Either kind of cache gets the shallow root's nodes from seed_root
 * before any other op.
 */
#include "kelm/diff_calc/tree_calculator.hpp"

#include <mutex>

#include "kelm/diff_calc/tree/tree_diff_cache.hpp"
#include "kelm/oplog/history_cache/history_cache.hpp"

namespace kelm {

base::Result<std::pair<RawDiff, CalcMode>, KelmError> TreeCalculator::calculate_diff(const OpLog& oplog,
                                                                                    const DiffCalcVersionInfo& info,
                                                                                    const ShallowRootSeed* root) const {
  // The history cache already holds every op of the tree: the change store is not walked. The
  // tree's diff cache stays with it between diffs, under both locks.
  auto history = oplog.history_cache().lock();
  WF_TRY_VOID(history->ensure_indexes(oplog.store()));
  std::shared_ptr<TreeOpCache> ops = history->tree_cache(idx_);
  TreeDiffCache scratch;
  // Declared outside the branch so that the mutex stays held through checkout_diff, which moves
  // the kept cache to another version. It is released before ops, which keeps the mutex alive, and
  // before the history lock.
  std::unique_lock<std::mutex> tree_lock;
  TreeDiffCache* cache = &scratch;
  if (ops) {
    tree_lock = std::unique_lock<std::mutex>(ops->mutex);
    // While a kept cache exists, root is not read again: it matters only to the call that builds
    // the cache.
    if (!ops->diff) {
      WF_TRY(ops->diff, made_cache(*ops, root));
    }
    cache = ops->diff.get();
  } else if (root) {
    WF_TRY_VOID(seed_root(scratch, root));
  }
  TreeDelta delta = cache->checkout_diff(oplog.dag(), TreeVersion{info.from_vv, info.from_frontiers},
                                         TreeVersion{info.to_vv, info.to_frontiers});
  return std::pair(RawDiff{std::move(delta)}, CalcMode::Checkout);
}

base::Result<void, KelmError> TreeCalculator::seed_root(TreeDiffCache& cache, const ShallowRootSeed* root) const {
  std::lock_guard<std::mutex> root_lock(root->reads->mutex());
  WF_TRY(std::vector<ShallowTreeNode> nodes, root->reads->tree_nodes(idx_));
  for (const ShallowTreeNode& node : nodes) cache.add_root_op(tree_op_at_root(node), node.last_move);
  return {};
}

base::Result<std::unique_ptr<TreeDiffCache>, KelmError> TreeCalculator::made_cache(const TreeOpCache& ops,
                                                                                 const ShallowRootSeed* root) const {
  auto cache = std::make_unique<TreeDiffCache>();
  if (root) WF_TRY_VOID(seed_root(*cache, root));
  // Ops below the peer's entry in ops.vv are skipped: with an entry of 5, counters 0 to 4 are
  // passed over and 5 onwards are added. A peer without an entry counts as 0, so its ops all go
  // in.
  for (const auto& [key, op] : ops.ops) {
    const auto& [lamport, peer] = key;
    // The nodes seeded from the shallow root came in above, parents first.
    if (op.second < ops.vv.get_or_zero(peer)) continue;
    cache->add_op(op.first, IdFull{peer, lamport, op.second});
  }
  return cache;
}

}  // namespace kelm
