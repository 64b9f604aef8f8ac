// Trees built by random local creates, moves and deletes store and read back to identical bytes
// and equal values; rolling back an imported diff restores the exact stored bytes.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "kelm/container/tree/tree_diff.hpp"
#include "kelm/container/tree/tree_state_codec.hpp"
#include "kelm/container/tests/codec_property_checks.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm {
namespace {

// Applies up to 49 random edits to a tree of peer 7. The lamport is advanced through the
// reference, so a caller can go on issuing operations later than those used here.
TreeState random_tree(Lamport& lamport) {
  TreeState state(7);
  std::vector<TreeID> made;
  const int steps = *rc::gen::inRange(0, 50);
  for (int i = 0; i < steps; ++i) {
    PeerID peer = random_peer(4);
    // The lamport also serves as the counter, so no two steps share an operation id, even when
    // they draw the same peer.
    IdFull op{peer, lamport, Counter(lamport)};
    ++lamport;
    // About one step in three takes a fresh id built from the operation; the others pick a node
    // made earlier, which turns the step into a move or a deletion.
    TreeID target = made.empty() || *uniform_in_range(0, 3) == 0 ? TreeID{peer, op.counter}
                                                                  : made[*uniform_in_range<std::size_t>(0, made.size())];
    TreeParentId parent = TreeParentId::root();
    int kind = *uniform_in_range(0, 4);
    if (kind == 0) {
      parent = TreeParentId::deleted();
    } else if (kind == 1 && !made.empty()) {
      parent = TreeParentId::node(made[*uniform_in_range<std::size_t>(0, made.size())]);
    }
    // A node must not go under its own descendant, nor, by the next check, under itself. Such
    // draws are skipped because the moves below are asserted to succeed.
    if (parent.is_node() && state.is_ancestor_of(target, parent)) continue;
    if (parent.is_node() && parent.id() == target) continue;
    if (parent.kind() == TreeParentId::Kind::Deleted) {
      // A fresh id has nothing to delete yet, so the step is dropped.
      if (!state.contains(target)) continue;
      RC_ASSERT(state.move_node(target, parent, op, std::nullopt, true).ok());
      continue;
    }
    std::size_t len = state.children(parent).size();
    // The upper bound is excluded, so with three children the index is 0 to 3, where 3 appends.
    std::size_t index = *uniform_in_range<std::size_t>(0, len + 1);
    PositionPlan plan = state.generate_position_at(target, parent, index, DisabledPositionPolicy::UseDefault);
    if (plan.kind == PositionPlan::Kind::Respace) {
      for (auto& [id, key] : plan.respace) {
        // A respacing plan can give new keys to siblings as well as to the target. Only the target
        // takes the new parent; the others keep theirs and receive just a new key.
        TreeParentId p = id == target ? parent : *state.parent_of(id);
        RC_ASSERT(state.move_node(id, p, op, key, true).ok());
      }
    } else {
      RC_ASSERT(state.move_node(target, parent, op, plan.single, true).ok());
    }
    // Each id is kept once. Deleted nodes stay in the list, so a later step can bring one back or
    // pick it as a parent.
    if (std::find(made.begin(), made.end(), target) == made.end()) made.push_back(target);
  }
  return state;
}

RC_GTEST_PROP(TreeStateCodecProperties, RandomEditsRoundTripByteForByte, ()) {
  Lamport lamport = 0;
  TreeState state = random_tree(lamport);
  check_round_trip(state, encode_tree_state, [](const Bytes& b) { return decode_tree_state(b, 7); },
                   [](const TreeState& a, const TreeState& b) {
                     // The node count is compared besides the value, so a difference in the count
                     // fails even where the two values are equal.
                     return a.get_value() == b.get_value() && a.node_count() == b.node_count();
                   });
}

RC_GTEST_PROP(TreeStateCodecProperties, RollbackOfAnImportRestoresTheStoredBytes, ()) {
  Lamport lamport = 0;
  TreeState state = random_tree(lamport);
  TreeDelta delta;
  const int n = *rc::gen::inRange(0, 12);
  for (int i = 0; i < n; ++i) {
    // Counters in random_tree run from 0 to at most 48, so drawing from 0 to 59 yields both
    // existing nodes and unknown ones.
    TreeID target{random_peer(4), *uniform_in_range<Counter>(0, 60)};
    // The lamport continues from random_tree, which makes the imported operations later than the
    // local ones.
    IdFull op{9, lamport, Counter(lamport)};
    ++lamport;
    FractionalIndex pos = FractionalIndex::from_bytes({std::uint8_t(*uniform_in_range(1, 255)), 0x80});
    TreeID other{random_peer(4), *uniform_in_range<Counter>(0, 60)};
    TreeParentId parent = state.contains(other) ? TreeParentId::node(other) : TreeParentId::root();
    if (*uniform_in_range(0, 4) == 0) {
      if (!state.contains(target)) continue;
      delta.push_back(TreeDeltaItem{target, tree_delta::Delete{TreeParentId::deleted(), std::nullopt}, op});
    } else if (state.contains(target)) {
      // The state does not change while the delta is built, so this choice reflects the tree
      // before the import. A target missing there gets a Create each time it is drawn, even twice
      // in one delta.
      delta.push_back(TreeDeltaItem{target, tree_delta::Move{parent, pos}, op});
    } else {
      delta.push_back(TreeDeltaItem{target, tree_delta::Create{parent, pos}, op});
    }
  }
  check_undo_restores_bytes(state, encode_tree_state, [&](TreeState& s) {
    // The entries must be saved before the delta is applied, since afterwards the old parents and
    // keys are gone.
    TreeRollback saved = tree_save_touched_nodes(s, delta);
    (void)tree_apply_diff_and_convert(s, delta, DiffApplyMode::Import);
    tree_restore_touched_nodes(s, std::move(saved));
  });
}

}  // namespace
}  // namespace kelm
