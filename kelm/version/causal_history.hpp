// Whether one of a list of ops lies in the causal history of an op, given the version vector of
// the op's node in the causal graph. The import check of tree ops asks it for the ops that
// created or moved the node a tree op names.
//
//   bool known = kelm::any_id_in_causal_history(creations, op_id, node_vv);
#pragma once

#include <span>
#include <string>

#include "kelm/core/ids.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

// True at the first id that is an earlier op of op's own peer or that the vector holds.
bool any_id_in_causal_history(std::span<const ID> ids, ID op, const VersionVector& vv);

// "Tree op 3@1 names parent 0@2, which is not in the tree's causal history" ("deletes node"
// for a deletion): what the import check says when the answer above is false.
std::string tree_op_not_in_history_message(ID op, bool deletes, TreeID node);

}  // namespace kelm
