// Whether one of a list of ops lies in the causal history of an op, given the version vector of
// the op's node in the causal graph. The import check of tree ops asks it for the ops that
// created or moved the node a tree op names.
//
//   bool known = kelm::any_id_in_causal_history(creations, op_id, node_vv);
#pragma once

#include <span>

#include "kelm/core/ids.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

// True at the first id that is an earlier op of op's own peer or that the vector holds.
bool any_id_in_causal_history(std::span<const ID> ids, ID op, const VersionVector& vv);

}  // namespace kelm
