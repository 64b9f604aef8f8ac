// The state of one movable tree: every node with its parent and its sibling position, the ordered
// children of every parent, and the checks that keep the parent relation acyclic. Deleting a
// node moves it under the pseudo-parent Deleted; its descendants count as deleted and keep their
// own parents.
//
// One repair beyond the position rule: when two neighbouring keys admit no key between them (an
// upper key that is the lower one followed by zero bytes, as a jitter byte of 0 or a damaged
// peer can leave), a new position re-spaces the node and every later sibling from the left
// neighbour on, where the rule treats the failed generation as a broken invariant and the
// process would stop.
//
//   kelm::TreeState tree(/*peer=*/7);
//   auto plan = tree.generate_position_at(node, kelm::TreeParentId::root(), 0,
//                                         kelm::DisabledPositionPolicy::Refuse);
//   tree.move_node(node, kelm::TreeParentId::root(), op_id, plan.single, /*with_check=*/true);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/container/tree/sibling_set.hpp"
#include "kelm/fractional_index/fractional_index.hpp"
#include "kelm/fractional_index/jitter_rng.hpp"

namespace kelm {

// The reserved id that stands for the pseudo-parent Deleted where a parent is an optional id.
inline constexpr TreeID kDeletedRootId{0xFFFFFFFFFFFFFFFFull, 0x7FFFFFFF};

class TreeParentId {
 public:
  enum class Kind : std::uint8_t { Node, Root, Deleted, Unexist };

  static TreeParentId node(TreeID id) { return TreeParentId(Kind::Node, id); }
  static TreeParentId root() { return TreeParentId(Kind::Root, {}); }
  static TreeParentId deleted() { return TreeParentId(Kind::Deleted, {}); }
  static TreeParentId unexist() { return TreeParentId(Kind::Unexist, {}); }
  static TreeParentId from_optional(std::optional<TreeID> id);

  Kind kind() const { return kind_; }
  bool is_node() const { return kind_ == Kind::Node; }
  TreeID id() const { return id_; }
  // Node gives its id, Root none, Deleted the reserved id; Unexist has no such form.
  std::optional<TreeID> to_optional() const;

  friend bool operator==(const TreeParentId& a, const TreeParentId& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::Node || a.id_ == b.id_);
  }

 private:
  TreeParentId(Kind kind, TreeID id) : kind_(kind), id_(id) {}
  Kind kind_;
  TreeID id_;
};

struct TreeParentIdHash {
  std::size_t operator()(const TreeParentId& p) const {
    return p.is_node() ? static_cast<std::size_t>(id_hash(p.id().id())) : static_cast<std::size_t>(p.kind());
  }
};
struct TreeNodeEntry {
  TreeParentId parent = TreeParentId::root();
  std::optional<FractionalIndex> position;
  IdFull last_move_id;
};

enum class DisabledPositionPolicy : std::uint8_t { GenerateWithoutJitter, Refuse, UseDefault };

struct PositionPlan {
  enum class Kind : std::uint8_t { Single, Respace, NotEnabled };
  Kind kind = Kind::NotEnabled;
  std::optional<FractionalIndex> single;
  std::vector<std::pair<TreeID, FractionalIndex>> respace;  // the target first
};

struct TreeNodeRecord {
  TreeID id;
  TreeParentId parent = TreeParentId::root();
  std::optional<FractionalIndex> position;
  std::size_t index = 0;
  IdFull last_move_id;
};

enum class TraversalOrder : std::uint8_t { DepthFirstByParents, BreadthFirst };

class TreeState {
 public:
  explicit TreeState(PeerID peer);

  // Creates the node when absent, else moves it. With checks a missing parent node or a move
  // under itself or a descendant is refused and nothing changes.
  base::Result<void, KelmError> move_node(TreeID target, TreeParentId parent, IdFull last_move_id,
                                          std::optional<FractionalIndex> position, bool with_check);
  // Takes a node out entirely (the retreat of its creation, or a rollback).
  void remove_node(TreeID target);

  bool is_ancestor_of(TreeID candidate, TreeParentId parent) const;
  std::optional<bool> is_node_deleted(TreeID target) const;
  std::optional<TreeParentId> parent_of(TreeID target) const;
  bool contains(TreeID target) const { return nodes_.count(target) != 0; }
  const TreeNodeEntry* entry(TreeID target) const;
  std::optional<std::size_t> index_of(TreeID target) const;
  // The children in sibling order: indexable, iterable, and convertible to a vector.
  const SiblingSet& children(TreeParentId parent) const;
  std::size_t node_count() const { return nodes_.size(); }
  // Parents with a child list, empty ones included.
  std::size_t child_list_count() const { return children_.size(); }
  // Moves and deletions leave empty child lists behind; they hold nothing a reader needs.
  void drop_empty_child_lists();

  PositionPlan generate_position_at(TreeID target, TreeParentId parent, std::size_t index,
                                    DisabledPositionPolicy policy);
  void disable_fractional_index();
  void enable_fractional_index(std::uint8_t jitter);
  bool fractional_index_enabled() const { return generation_enabled_; }
  std::uint8_t jitter() const { return jitter_; }

  std::vector<TreeNodeRecord> nodes_under(TreeParentId root, TraversalOrder order) const;
  // A list of node maps ("id", "parent", "meta", "index", "fractional_index", "children"), one
  // per child of Root, in sibling order; deleted nodes are left out.
  KelmValue get_value() const;
  // The same with "meta" given by meta_of (the deep value reads each metadata map's content).
  KelmValue get_value(const std::function<KelmValue(TreeID)>& meta_of) const;

 private:
  SiblingSet& siblings(const TreeParentId& parent);
  void insert_sibling(const TreeParentId& parent, SiblingEntry entry);
  void remove_sibling(const TreeParentId& parent, TreeID target);
  OptKey key_between(const OptKey& lo, const OptKey& hi);
  std::optional<std::vector<FractionalIndex>> keys_between(const OptKey& lo, const OptKey& hi, std::size_t n);

  PeerID peer_;
  bool generation_enabled_ = true;
  std::uint8_t jitter_ = 0;
  bool jitter_active_ = false;  // whether this generation draws random bytes
  std::optional<JitterRng> rng_;
  std::unordered_map<TreeID, TreeNodeEntry, TreeIdHash> nodes_;
  std::unordered_map<TreeParentId, SiblingSet, TreeParentIdHash> children_;
};

}  // namespace kelm
