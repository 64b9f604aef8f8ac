// TreeOpCache: every op of one movable tree, keyed by (lamport, peer), for the tree diff; with
// the nodes seeded from the shallow root and the version they cover. ImportIndex holds one per
// tree container.
//
//   auto cache = index.get_or_create(tree_idx);
//   std::lock_guard<std::mutex> lock(cache->mutex);
//   for (const auto& [key, op] : cache->ops) { ... }   // in (lamport, peer) order
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "kelm/arena/container_idx.hpp"
#include "kelm/change/op.hpp"
#include "kelm/diff_calc/tree/tree_diff_cache.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

// (lamport, peer) of an op -> (its tree content, its counter).
using TreeOpGroup = std::map<std::pair<Lamport, PeerID>, std::pair<std::shared_ptr<const TreeOpData>, Counter>>;

struct TreeOpCache {
  std::mutex mutex;  // guards the rest; taken inside the history-cache lock
  TreeOpGroup ops;
  VersionVector vv;      // covered by the seeded nodes (exclusive ends); empty when none
  Lamport max_lamport = 0;  // largest lamport among the seeded nodes
  // The tree's diff cache, kept from one diff to the next at the last version it was brought
  // to, so that a diff replays only the ops where the versions differ. Made at the first diff;
  // every op recorded later joins it; seeding from a shallow root drops it.
  std::unique_ptr<TreeDiffCache> diff;
  // An op recorded into ops (the seeded nodes' excepted) joins the diff cache too.
  void add(std::shared_ptr<const TreeOpData> op, IdFull id) {
    if (diff && id.counter >= vv.get_or_zero(id.peer)) diff->add_op(op, id);
    ops[{id.lamport, id.peer}] = {std::move(op), id.counter};
  }
};

class ImportIndex {
 public:
  std::shared_ptr<TreeOpCache> get(ContainerIdx container) const;
  std::shared_ptr<TreeOpCache> get_or_create(ContainerIdx container);
  std::size_t size() const { return trees_.size(); }

 private:
  std::unordered_map<ContainerIdx, std::shared_ptr<TreeOpCache>> trees_;
};

}  // namespace kelm
