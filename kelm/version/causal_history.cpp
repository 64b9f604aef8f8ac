/*
 * Decides whether an op has seen one of several ids, by counter within its own peer and otherwise
 * through the version vector, and words the refusal.
 */
#include "kelm/version/causal_history.hpp"

#include "kelm/version/version_span_diff.hpp"

namespace kelm {

bool any_id_in_causal_history(std::span<const ID> ids, ID op, const VersionVector& vv) {
  for (const ID& id : ids) {
    // An earlier op of the same peer needs no lookup.
    if (id.peer == op.peer && id.counter < op.counter) return true;
    // Vector counters are exclusive ends: {8: 4} holds counter 3, not 4.
    if (vv_includes_id(vv, id.peer, id.counter)) return true;
  }
  return false;
}

std::string tree_op_not_in_history_message(ID op, bool deletes, TreeID node) {
  return "Tree op " + to_string(op) + (deletes ? " deletes node " : " names parent ") + to_string(node) +
         ", which is not in the tree's causal history";
}

}  // namespace kelm
