// Trees built by random local creates, moves and deletes store and read back to identical bytes
// and equal values.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "kelm/container/tree/tree_state_codec.hpp"

namespace kelm {
namespace {

RC_GTEST_PROP(TreeStateCodecProperties, RandomEditsRoundTripByteForByte, ()) {
  TreeState state(7);
  std::vector<TreeID> made;
  Lamport lamport = 0;
  const int steps = *rc::gen::inRange(0, 50);
  for (int i = 0; i < steps; ++i) {
    PeerID peer = *rc::gen::inRange<PeerID>(1, 4);
    IdFull op{peer, lamport, Counter(lamport)};
    ++lamport;
    TreeID target = made.empty() || *rc::gen::inRange(0, 3) == 0 ? TreeID{peer, op.counter}
                                                                  : made[*rc::gen::inRange<std::size_t>(0, made.size())];
    TreeParentId parent = TreeParentId::root();
    int kind = *rc::gen::inRange(0, 4);
    if (kind == 0) {
      parent = TreeParentId::deleted();
    } else if (kind == 1 && !made.empty()) {
      parent = TreeParentId::node(made[*rc::gen::inRange<std::size_t>(0, made.size())]);
    }
    if (parent.is_node() && state.is_ancestor_of(target, parent)) continue;
    if (parent.is_node() && parent.id() == target) continue;
    if (parent.kind() == TreeParentId::Kind::Deleted) {
      if (!state.contains(target)) continue;
      RC_ASSERT(state.move_node(target, parent, op, std::nullopt, true).ok());
      continue;
    }
    std::size_t len = state.children(parent).size();
    std::size_t index = *rc::gen::inRange<std::size_t>(0, len + 1);
    PositionPlan plan = state.generate_position_at(target, parent, index, DisabledPositionPolicy::UseDefault);
    if (plan.kind == PositionPlan::Kind::Respace) {
      for (auto& [id, key] : plan.respace) {
        TreeParentId p = id == target ? parent : *state.parent_of(id);
        RC_ASSERT(state.move_node(id, p, op, key, true).ok());
      }
    } else {
      RC_ASSERT(state.move_node(target, parent, op, plan.single, true).ok());
    }
    if (std::find(made.begin(), made.end(), target) == made.end()) made.push_back(target);
  }
  Bytes first = encode_tree_state(state);
  auto back = decode_tree_state(first, 7);
  RC_ASSERT(back.ok());
  RC_ASSERT(back->get_value() == state.get_value());
  RC_ASSERT(back->node_count() == state.node_count());
  RC_ASSERT(encode_tree_state(*back) == first);
}

}  // namespace
}  // namespace kelm
