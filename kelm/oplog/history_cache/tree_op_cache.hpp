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
#include "kelm/version/version_vector.hpp"

namespace kelm {

// (lamport, peer) of an op -> (its tree content, its counter).
using TreeOpGroup = std::map<std::pair<Lamport, PeerID>, std::pair<std::shared_ptr<const TreeOpData>, Counter>>;

struct TreeOpCache {
  std::mutex mutex;  // guards the rest; taken inside the history-cache lock
  TreeOpGroup ops;
  VersionVector vv;      // covered by the seeded nodes (exclusive ends); empty when none
  Lamport max_lamport = 0;  // largest lamport among the seeded nodes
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
