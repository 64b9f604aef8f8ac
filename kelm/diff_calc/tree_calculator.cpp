#include "kelm/diff_calc/tree_calculator.hpp"

#include <mutex>

#include "kelm/diff_calc/tree/tree_diff_cache.hpp"
#include "kelm/oplog/history_cache/history_cache.hpp"

namespace kelm {

base::Result<std::pair<RawDiff, CalcMode>, KelmError> TreeCalculator::calculate_diff(const OpLog& oplog,
                                                                                    const DiffCalcVersionInfo& info,
                                                                                    const ShallowRootSeed* root) const {
  WF_TRY(std::vector<WalkedOp> all, container_history(oplog, info.from_vv, info.to_vv, root, idx_));
  TreeDiffCache cache;
  if (root) {
    std::lock_guard<std::mutex> root_lock(root->reads->mutex());
    WF_TRY(std::vector<ShallowTreeNode> nodes, root->reads->tree_nodes(idx_));
    for (const ShallowTreeNode& node : nodes) cache.add_root_op(tree_op_at_root(node), node.last_move);
  }
  for (const WalkedOp& w : all) {
    if (const auto* tree_op = std::get_if<TreeOp>(&w.op.content)) cache.add_op(tree_op->op, w.id);
  }
  TreeDelta delta = cache.checkout_diff(oplog.dag(), TreeVersion{info.from_vv, info.from_frontiers},
                                        TreeVersion{info.to_vv, info.to_frontiers});
  return std::pair(RawDiff{std::move(delta)}, CalcMode::Checkout);
}

}  // namespace kelm
