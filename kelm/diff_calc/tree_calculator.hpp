// TreeCalculator: a movable tree's diff. Which moves take effect depends on every move of the
// tree, so the diff checks a cache of all of them (from the root of a trimmed history on) out
// from one version to the other; the ops fed between the versions only mark the tree as changed.
// The moves come from the op log's history cache, which indexes every tree op as it is accepted,
// so a calculation reads no change block; the cache is kept there, at the version of the last
// diff, so that the next one replays only where the versions differ.
//
//   kelm::TreeCalculator calc(tree_idx);
//   WF_TRY(auto diff, calc.calculate_diff(oplog, info, root));   // (Tree, Checkout)
#pragma once

#include <memory>
#include <utility>

#include "base/result.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/diff_calc/raw_diff.hpp"
#include "kelm/diff_calc/tree/tree_diff_cache.hpp"
#include "kelm/oplog/history_cache/tree_op_cache.hpp"

namespace kelm {

class TreeCalculator {
 public:
  explicit TreeCalculator(ContainerIdx idx) : idx_(idx) {}
  base::Result<std::pair<RawDiff, CalcMode>, KelmError> calculate_diff(const OpLog& oplog,
                                                                      const DiffCalcVersionInfo& info,
                                                                      const ShallowRootSeed* root) const;

 private:
  base::Result<void, KelmError> seed_root(TreeDiffCache& cache, const ShallowRootSeed* root) const;
  base::Result<std::unique_ptr<TreeDiffCache>, KelmError> made_cache(const TreeOpCache& ops,
                                                                     const ShallowRootSeed* root) const;

  ContainerIdx idx_;
};

}  // namespace kelm
