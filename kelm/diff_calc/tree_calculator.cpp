#include "kelm/diff_calc/tree_calculator.hpp"

#include <mutex>

#include "kelm/diff_calc/tree/tree_diff_cache.hpp"
#include "kelm/oplog/history_cache/history_cache.hpp"

namespace kelm {

base::Result<std::pair<RawDiff, CalcMode>, KelmError> TreeCalculator::calculate_diff(const OpLog& oplog,
                                                                                    const DiffCalcVersionInfo& info,
                                                                                    const ShallowRootSeed* root) const {
  TreeDiffCache cache;
  if (root) {
    std::lock_guard<std::mutex> root_lock(root->reads->mutex());
    WF_TRY(std::vector<ShallowTreeNode> nodes, root->reads->tree_nodes(idx_));
    for (const ShallowTreeNode& node : nodes) cache.add_root_op(tree_op_at_root(node), node.last_move);
  }
  VersionVector both = info.from_vv;
  both.merge(info.to_vv);
  {
    // The history cache already holds every op of the tree: the change store is not walked.
    auto history = oplog.history_cache().lock();
    WF_TRY_VOID(history->ensure_indexes(oplog.store()));
    if (std::shared_ptr<TreeOpCache> ops = history->tree_cache(idx_)) {
      std::lock_guard<std::mutex> tree_lock(ops->mutex);
      for (const auto& [key, op] : ops->ops) {
        const auto& [lamport, peer] = key;
        const Counter counter = op.second;
        // The nodes seeded from the shallow root came in above, parents first.
        if (counter < ops->vv.get_or_zero(peer)) continue;
        if (counter >= both.get_or_zero(peer)) continue;
        cache.add_op(op.first, IdFull{peer, lamport, counter});
      }
    }
  }
  TreeDelta delta = cache.checkout_diff(oplog.dag(), TreeVersion{info.from_vv, info.from_frontiers},
                                        TreeVersion{info.to_vv, info.to_frontiers});
  return std::pair(RawDiff{std::move(delta)}, CalcMode::Checkout);
}

}  // namespace kelm
