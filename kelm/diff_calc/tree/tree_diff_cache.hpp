// The difference of one movable tree between two versions. The cache holds every tree op of
// the container and the ops applied at its current version; a checkout rolls back the ops at or
// above the first Lamport time where the versions differ and applies forward those of the
// target, and every node whose effective parent changes on the way yields one change. A move
// that would make a node its own ancestor is kept but is not effective.
//
//   kelm::TreeDiffCache cache;
//   cache.add_op(op, kelm::IdFull{peer, lamport, counter});    // every op the history holds
//   kelm::TreeDelta d = cache.checkout_diff(dag, {from_vv, from_frontiers}, {to_vv, to_frontiers});
//
//   kelm::TreeDiffCalculator calc(kelm::TreeDiffCalculator::Mode::CollectSorted);
//   calc.apply_change(op, id);  …;  auto result = calc.calculate(…);
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "kelm/change/op.hpp"
#include "kelm/container/tree/tree_diff.hpp"
#include "kelm/oplog/dag/change_dag.hpp"
#include "kelm/version/frontiers.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

// No effective op: all ones.
inline constexpr IdFull kNoTreeMoveId{~PeerID(0), ~Lamport(0), -1};

struct TreeCacheOp {
  std::shared_ptr<const TreeOpData> op;
  PeerID peer = 0;
  Lamport lamport = 0;
  Counter counter = 0;
  bool effective = false;
  IdFull id() const { return IdFull{peer, lamport, counter}; }
};

struct TreeVersion {
  VersionVector vv;
  Frontiers frontiers;
};

// A child as a cache lists it under its parent.
struct TreeCachedChild {
  TreeID target;
  std::optional<FractionalIndex> position;
  IdFull last_move_op;
};
// One Create item per cached child of parent, in order (every listed child has a position).
void tree_children_create_items(TreeID parent, const std::vector<TreeCachedChild>& children, TreeDelta& out);

// The parent an op gives its target.
TreeParentId tree_op_parent(const TreeOpData& op);
// The largest Lamport time among the frontiers' ops; all ones for empty frontiers.
Lamport frontiers_max_lamport(const Frontiers& frontiers, const ChangeDag& dag);

class TreeDiffCache {
 public:
  struct NodeState {
    TreeParentId parent = TreeParentId::unexist();
    std::optional<FractionalIndex> position;
    IdFull id = kNoTreeMoveId;
  };

  void add_op(std::shared_ptr<const TreeOpData> op, IdFull id);
  // The op that put a node where it stands at the shallow root of a trimmed history: in effect
  // from the start, as the cache of a trimmed history starts at the root. Parents come first.
  void add_root_op(std::shared_ptr<const TreeOpData> op, IdFull id);
  NodeState node_state(TreeID node) const;
  // Applies an op; whether it is effective.
  bool apply_op(const TreeCacheOp& op);
  std::optional<TreeCacheOp> remove_op(TreeID target, IdLp id);
  TreeDelta checkout_diff(const ChangeDag& dag, const TreeVersion& from, const TreeVersion& to);
  const VersionVector& current_vv() const { return current_vv_; }

 private:
  struct ByLamportPeer {
    bool operator()(const TreeCacheOp& a, const TreeCacheOp& b) const {
      return a.lamport != b.lamport ? a.lamport < b.lamport : a.peer < b.peer;
    }
  };
  using OpSet = std::set<TreeCacheOp, ByLamportPeer>;
  using Key = std::pair<Lamport, PeerID>;
  using Children = std::unordered_map<TreeParentId, std::set<TreeID>, TreeParentIdHash>;

  const TreeCacheOp* last_effective(TreeID node) const;
  bool is_deleted(TreeParentId parent) const;
  void bring_to(const ChangeDag& dag, const TreeVersion& from);
  void subtree_creates(TreeID node, const Children& children, TreeDelta& out) const;
  static void children_move(Children& children, TreeID node, const TreeParentId& from, const TreeParentId& to);
  TreeCacheOp cache_op(const std::map<Key, std::pair<std::shared_ptr<const TreeOpData>, Counter>>::value_type& e) const;

  std::unordered_map<TreeID, OpSet, TreeIdHash> nodes_;
  VersionVector current_vv_;
  Lamport max_lamport_ = 0;
  std::map<Key, std::pair<std::shared_ptr<const TreeOpData>, Counter>> all_ops_;
  bool initialized_ = false;
};

class TreeDiffCalculator {
 public:
  enum class Mode : std::uint8_t { Checkout = 0, Collect = 1, CollectSorted = 2 };
  struct Result {
    TreeDelta diff;
    std::uint8_t mode_marker = 0;     // 0 after a checkout, 3 after collecting, 2 after sorting
    std::vector<ContainerID> created;  // the metadata maps of the nodes a checkout creates
  };

  explicit TreeDiffCalculator(Mode mode) : mode_(mode) {}
  // Every replayed tree op (ignored in checkout mode).
  void apply_change(const TreeOpData& op, IdFull id);
  Result calculate(TreeDiffCache& cache, const ChangeDag& dag, const TreeVersion& from, const TreeVersion& to);

 private:
  Mode mode_;
  TreeDelta items_;
};

}  // namespace kelm
