// The stored body of a tree container: the peer table, then a four-field record: node ids,
// nodes (parent, last move id, position index), the position arena of the distinct sorted
// positions, and an empty reserved field. Alive nodes come first in snapshot order, then the
// nodes under Deleted.
//
// One refusal beyond the layout's own: a body whose parents form a cycle (nodes that reach
// neither Root nor Deleted) is refused with ": parent cycle", since every walk of such a tree
// would never end.
//
//   kelm::Bytes body = kelm::encode_tree_state(tree);
//   WF_TRY(kelm::TreeState back, kelm::decode_tree_state(body, /*seed=*/peer));
#pragma once

#include <vector>

#include "base/result.hpp"
#include "kelm/container/tree/tree_state.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

inline constexpr char kTreeStateDecodePrefix[] = "Decode tree state failed";

Bytes encode_tree_state(const TreeState& state);
// seed: the value the decoded state's jitter generator is seeded from.
base::Result<TreeState, KelmError> decode_tree_state(BytesView bytes, PeerID seed);

// A decoded node as the sibling check sees it.
struct DecodedTreeNode {
  TreeID id;
  TreeParentId parent = TreeParentId::root();
  FractionalIndex position = FractionalIndex::default_key();
  IdFull last_move_id;
  NodePosition key() const { return NodePosition{position, last_move_id.idlp()}; }
};
// True when every node comes after the node stored before it among its siblings; two siblings
// at an equal position fail with "Decode tree state failed: duplicate sibling position".
base::Result<bool, KelmError> check_tree_sibling_order(const std::vector<DecodedTreeNode>& nodes);

}  // namespace kelm
