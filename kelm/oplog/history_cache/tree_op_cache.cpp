/*
 * Finds a tree's shared op cache by container: get answers null for an unknown tree, while
 * get_or_create stores an empty cache first.
 */
#include "kelm/oplog/history_cache/tree_op_cache.hpp"

namespace kelm {

std::shared_ptr<TreeOpCache> ImportIndex::get(ContainerIdx container) const {
  auto it = trees_.find(container);
  return it == trees_.end() ? nullptr : it->second;
}

std::shared_ptr<TreeOpCache> ImportIndex::get_or_create(ContainerIdx container) {
  auto& slot = trees_[container];
  if (!slot) slot = std::make_shared<TreeOpCache>();
  return slot;
}

}  // namespace kelm
