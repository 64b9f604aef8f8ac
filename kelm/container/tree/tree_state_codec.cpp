/*
 * Writes a tree state as a peer table and four fields (node ids, node rows, an arena of distinct
 * positions, a reserved one) and reads it back. Rows name peers, parents and positions by index,
 * so the encoder gathers ids and positions in a first pass and fills the rows in a second. The
 * decoder reads raw rows, resolves their indexes into nodes, tests sibling order and parent cycles
 * over the whole list, and then builds the state with unchecked moves. Row i of the ids and row i
 * of the nodes describe the same node.
 */
#include "kelm/container/tree/tree_state_codec.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "kelm/core/panic.hpp"
#include "kelm/state_codec/peer_table.hpp"
#include "kelm/state_codec/position_arena_codec.hpp"
#include "kelm/state_codec/state_columns.hpp"

namespace kelm {

namespace {

KelmError tree_error(std::string_view detail) { return state_decode_error(kTreeStateDecodePrefix, detail); }
KelmError metadata_error(const std::string& text) { return tree_error(": invalid metadata: " + text); }

// A node without a position is stored with the default key's bytes, the key it already sorts by,
// and comes back from decoding with that key set explicitly.
const std::vector<std::uint8_t>& position_bytes(const TreeNodeRecord& r) {
  return r.position ? r.position->bytes() : FractionalIndex::default_key().bytes();
}

struct NodeIdRow {
  std::uint64_t peer_idx;
  std::int32_t counter;
};
// peer_idx and counter belong to the node's last move, not to its own id, which is in NodeIdRow.
// parent is 0 for Root, 1 for Deleted, otherwise a row number plus 2; position is an index into
// the arena.
struct NodeRow {
  std::uint64_t parent;
  std::uint64_t peer_idx;
  std::int32_t counter;
  std::int32_t lamport_delta;
  std::uint64_t position;
};

// Rows as read: their indexes are not yet checked against the peer table, the arena or each other.
// decode_tree_state does that.
struct Record {
  std::vector<NodeIdRow> ids;
  std::vector<NodeRow> nodes;
  std::vector<PositionDelta> positions;
};

// Rows of the nodes field: as many as its shortest column holds.
base::Result<std::vector<NodeRow>, std::string> read_node_rows(CompactReader& in) {
  WF_TRY(std::vector<BytesView> columns, read_column_table(in, 5));
  DeltaColumn<std::uint64_t> parents(columns[0]), peers(columns[1]);
  DeltaColumn<std::int32_t> counters(columns[2]), deltas(columns[3]);
  // The plain column holds one explicit value per row, so it bounds the row count by the input.
  WF_TRY(std::vector<std::uint64_t> positions, read_plain_u64_column(columns[4]));
  std::vector<NodeRow> rows;
  rows.reserve(positions.size());
  for (std::uint64_t position : positions) {
    WF_TRY(std::optional<std::uint64_t> parent, parents.next());
    WF_TRY(std::optional<std::uint64_t> peer, peers.next());
    WF_TRY(std::optional<std::int32_t> counter, counters.next());
    WF_TRY(std::optional<std::int32_t> delta, deltas.next());
    // A column that ends early ends the rows without an error here; a resulting difference from
    // the number of ids is refused in decode_tree_state.
    if (!parent || !peer || !counter || !delta) break;
    rows.push_back(NodeRow{*parent, *peer, *counter, *delta, position});
  }
  return rows;
}

// Stops at max_rows or at the end of the shorter column. The limit matters because neither column
// is a plain one that would bound the count.
base::Result<std::vector<NodeIdRow>, std::string> read_node_id_rows(CompactReader& in, std::size_t max_rows) {
  WF_TRY(std::vector<BytesView> columns, read_column_table(in, 2));
  DeltaColumn<std::uint64_t> peers(columns[0]);
  DeltaColumn<std::int32_t> counters(columns[1]);
  std::vector<NodeIdRow> rows;
  while (rows.size() < max_rows) {
    WF_TRY(std::optional<std::uint64_t> peer, peers.next());
    WF_TRY(std::optional<std::int32_t> counter, counters.next());
    if (!peer || !counter) break;
    rows.push_back(NodeIdRow{*peer, *counter});
  }
  return rows;
}

base::Result<Record, std::string> read_record(CompactReader& in) {
  WF_TRY_VOID(read_field_count(in, 4));
  // The node ids are read after the nodes so that their count is bounded by the nodes'.
  CompactReader ids_reader = in;
  // This read just moves in past the id table; ids_reader is a copy that still stands at its
  // start.
  WF_TRY(std::vector<BytesView> ids_columns, read_column_table(in, 2));
  (void)ids_columns;
  Record record;
  WF_TRY(record.nodes, read_node_rows(in));
  // The one extra row lets a surplus of ids show. With 3 node rows up to 4 ids are read, and 4
  // against 3 fails the length comparison in decode_tree_state.
  WF_TRY(record.ids, read_node_id_rows(ids_reader, record.nodes.size() + 1));
  auto arena = in.read_bytes();
  if (!arena) return base::Err(column_byte_error(arena.error()));
  CompactReader arena_reader(*arena);
  WF_TRY(record.positions, deserialize_position_arena(arena_reader));
  // The reserved field has to be present and readable, but its content is ignored.
  auto reserved = in.read_bytes();
  if (!reserved) return base::Err(column_byte_error(reserved.error()));
  return record;
}

// Every node must hang from Root or Deleted; a stored parent cycle would loop every walk.
bool has_parent_cycle(const std::vector<DecodedTreeNode>& nodes) {
  std::unordered_map<TreeID, const DecodedTreeNode*, TreeIdHash> by_id;
  // The pointers refer into nodes, which must not be reordered or resized during the check.
  for (const DecodedTreeNode& n : nodes) by_id.emplace(n.id, &n);
  std::unordered_map<TreeID, bool, TreeIdHash> settled;  // reaches Root or Deleted
  std::vector<TreeID> path;
  std::unordered_set<TreeID, TreeIdHash> on_path;
  for (const DecodedTreeNode& start : nodes) {
    path.clear();
    on_path.clear();
    const DecodedTreeNode* cur = &start;
    while (true) {
      // Joining a path that is already settled ends this climb, so each node is walked once over
      // the whole loop and long chains stay linear.
      if (settled.count(cur->id)) break;
      // Meeting a node twice on one climb is a cycle: with a under b and b under a, the climb from
      // a visits a, b, then a again.
      if (!on_path.insert(cur->id).second) return true;
      path.push_back(cur->id);
      if (!cur->parent.is_node()) break;
      cur = by_id.at(cur->parent.id());
    }
    for (TreeID id : path) settled[id] = true;
  }
  return false;
}

}  // namespace

// Nodes under Root come first, then those under Deleted, so deleted subtrees are kept too. The
// walk lists siblings in set order, which lets the decoder skip its sort.
Bytes encode_tree_state(const TreeState& state) {
  std::vector<TreeNodeRecord> nodes = state.nodes_under(TreeParentId::root(), TraversalOrder::DepthFirstByParents);
  std::vector<TreeNodeRecord> deleted = state.nodes_under(TreeParentId::deleted(), TraversalOrder::DepthFirstByParents);
  nodes.insert(nodes.end(), deleted.begin(), deleted.end());

  PeerRegister peers;
  std::vector<std::uint64_t> id_peers;
  std::vector<std::int32_t> id_counters;
  std::unordered_map<TreeID, std::uint64_t, TreeIdHash> row_of;
  std::map<std::vector<std::uint8_t>, std::uint64_t> position_rank;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // The rank is a placeholder until all positions are known; equal positions share one map entry
    // and so one place in the arena.
    position_rank.emplace(position_bytes(nodes[i]), 0);
    id_peers.push_back(peers.register_index(nodes[i].id.peer));
    id_counters.push_back(nodes[i].id.counter);
    row_of.emplace(nodes[i].id, i);
  }
  std::vector<BytesView> sorted_positions;
  // The map iterates in ascending byte order, which fixes the ranks: positions B, A, B give A rank
  // 0 and B rank 1, and the rows then store 1, 0, 1. The views point at the map's keys, so the map
  // must stay alive until the arena is written.
  for (auto& [bytes, rank] : position_rank) {
    rank = sorted_positions.size();
    sorted_positions.emplace_back(bytes);
  }
  std::vector<std::uint64_t> parents, move_peers, position_idx;
  std::vector<std::int32_t> move_counters, move_deltas;
  for (const TreeNodeRecord& r : nodes) {
    switch (r.parent.kind()) {
      case TreeParentId::Kind::Root: parents.push_back(0); break;
      case TreeParentId::Kind::Deleted: parents.push_back(1); break;
      // The offset leaves 0 and 1 for Root and Deleted, so a parent in row 3 is stored as 5.
      case TreeParentId::Kind::Node: parents.push_back(row_of.at(r.parent.id()) + 2); break;
      case TreeParentId::Kind::Unexist: panic(kUnreachable);
    }
    move_peers.push_back(peers.register_index(r.last_move_id.peer));
    move_counters.push_back(r.last_move_id.counter);
    // Stores the lamport relative to the counter. The subtraction wraps in unsigned arithmetic and
    // the cast restores the sign: lamport 12 with counter 5 gives 7, lamport 3 with counter 5
    // gives -2.
    move_deltas.push_back(
        static_cast<std::int32_t>(r.last_move_id.lamport - static_cast<std::uint32_t>(r.last_move_id.counter)));
    position_idx.push_back(position_rank.at(position_bytes(r)));
  }
  Bytes out;
  // The peer table comes first in the output but can be written only now, because the second pass
  // still registers the peers of the moves.
  write_peer_table(out, peers.values());
  write_uleb128(out, 4);
  write_column_table(out, {encode_delta_column(id_peers.begin(), id_peers.end()),
                           encode_delta_column(id_counters.begin(), id_counters.end())});
  write_column_table(out, {encode_delta_column(parents.begin(), parents.end()),
                           encode_delta_column(move_peers.begin(), move_peers.end()),
                           encode_delta_column(move_counters.begin(), move_counters.end()),
                           encode_delta_column(move_deltas.begin(), move_deltas.end()),
                           write_plain_u64_column(position_idx)});
  write_leb128_prefixed_bytes(out, BytesView(position_arena_to_bytes(encode_position_arena(sorted_positions))));
  write_uleb128(out, 0);  // reserved
  return out;
}

// Compares each node with the previous one listed under the same parent. True means each group
// strictly ascends, false that some pair descends, and two equal neighbours are an error. In an
// unsorted list equal keys can be apart: keys 1, 2, 1 just give false, and the duplicate shows
// once the list is sorted.
base::Result<bool, KelmError> check_tree_sibling_order(const std::vector<DecodedTreeNode>& nodes) {
  bool in_order = true;
  std::unordered_map<TreeParentId, const DecodedTreeNode*, TreeParentIdHash> last;
  for (const DecodedTreeNode& n : nodes) {
    auto [it, fresh] = last.emplace(n.parent, &n);
    if (fresh) continue;
    const DecodedTreeNode* previous = it->second;
    it->second = &n;
    NodePosition p = previous->key(), k = n.key();
    if (p < k) continue;
    if (!(k < p)) return base::Err(KelmError::decode_error("Decode tree state failed: duplicate sibling position"));
    in_order = false;
  }
  return in_order;
}

base::Result<TreeState, KelmError> decode_tree_state(BytesView bytes, PeerID seed) {
  CompactReader in(bytes);
  WF_TRY(std::vector<PeerID> peers, read_peer_table(in, kTreeStateDecodePrefix));
  auto record = read_record(in);
  if (!record) return base::Err(metadata_error(record.error()));
  WF_TRY(std::vector<Bytes> positions, decode_position_arena(record->positions));
  const std::vector<NodeIdRow>& id_rows = record->ids;
  if (id_rows.size() != record->nodes.size()) {
    return base::Err(KelmError::decode_error("Decode tree state failed: node id/node length mismatch"));
  }
  // All ids are resolved before the first node is built, because a parent index may point to a
  // later row.
  std::vector<TreeID> ids;
  ids.reserve(id_rows.size());
  for (const NodeIdRow& row : id_rows) {
    WF_TRY(PeerID peer, peer_at(peers, row.peer_idx, kTreeStateDecodePrefix));
    if (row.counter < 0) return base::Err(tree_error(": negative counter"));
    ids.push_back(TreeID{peer, row.counter});
  }
  std::vector<DecodedTreeNode> nodes;
  nodes.reserve(ids.size());
  std::unordered_set<TreeID, TreeIdHash> seen;
  for (std::size_t r = 0; r < ids.size(); ++r) {
    const NodeRow& row = record->nodes[r];
    if (!seen.insert(ids[r]).second) return base::Err(KelmError::decode_error("Decode tree state failed: duplicate node id"));
    DecodedTreeNode node;
    node.id = ids[r];
    if (row.parent == 0) {
      node.parent = TreeParentId::root();
    } else if (row.parent == 1) {
      node.parent = TreeParentId::deleted();
    } else {
      std::uint64_t k = row.parent - 2;
      // An index equal to the number of ids is already out of range: with 3 ids, stored parents 2
      // to 4 are valid and 5 is refused.
      if (k >= ids.size()) return base::Err(KelmError::decode_error("Decode tree state failed: parent index out of range"));
      node.parent = TreeParentId::from_optional(ids[static_cast<std::size_t>(k)]);
    }
    WF_TRY(PeerID peer, peer_at(peers, row.peer_idx, kTreeStateDecodePrefix));
    WF_TRY(Lamport lamport, decode_state_lamport(row.counter, row.lamport_delta, kTreeStateDecodePrefix));
    if (row.position >= positions.size()) {
      return base::Err(KelmError::decode_error("Decode tree state failed: fractional index out of range"));
    }
    node.position = FractionalIndex::from_bytes(positions[static_cast<std::size_t>(row.position)]);
    node.last_move_id = IdFull{peer, lamport, row.counter};
    nodes.push_back(std::move(node));
  }
  WF_TRY(bool in_order, check_tree_sibling_order(nodes));
  if (!in_order) {
    // Sorting by key across all parents is enough, since each sibling group then ascends within
    // the list. The second check finds duplicates that the sort has brought together.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const DecodedTreeNode& a, const DecodedTreeNode& b) { return a.key() < b.key(); });
    WF_TRY_VOID(check_tree_sibling_order(nodes));
  }
  // This has to come before the moves below, which run without the cycle check of move_node.
  if (has_parent_cycle(nodes)) return base::Err(tree_error(": parent cycle"));
  TreeState state(seed);
  for (DecodedTreeNode& n : nodes) {
    // A checked move would refuse a child listed before its parent, which the sort above can
    // cause. Parents are known to exist, because each one was taken from the id list.
    auto moved = state.move_node(n.id, n.parent, n.last_move_id, std::move(n.position), false);
    if (!moved) return base::Err(tree_error(": invalid node: " + moved.error().to_string()));
  }
  return state;
}

}  // namespace kelm
