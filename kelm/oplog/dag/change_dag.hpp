// ChangeDag: the causal graph of every op the op log holds, with its latest version.
//
//   kelm::ChangeDag dag;
//   dag.handle_new_change(kelm::ID{1, 0}, /*lamport=*/0, /*timestamp=*/0, {}, /*len=*/10);
//   dag.get_node({1, 4});                 // the node 0..9 of peer 1
//   dag.frontiers_to_vv(kelm::Frontiers::from_id({1, 4}));   // {1: 5}
//   dag.next_lamport(dag.frontiers());    // 10
//
// A change whose only dep is its own peer's previous op extends that peer's last node; a dep
// inside another node splits that node right after the dep. Nodes are shared and immutable:
// a change copies the node first, so a walk's handle never changes under it.
//
// Every walk holds the nodes it has yet to visit by handle (DagNodePtr, shared ownership), never
// by pointer or reference, wherever a lookup can come between: on a lazily built graph a lookup
// may load a block whose deps split or mark a node the walk still holds, which puts a new node
// in the map in its place and releases the old one. The old handle stays what it was, and true:
// the same first op, deps and start version, and a node reached through a dep still ends at
// that dep (a dep is a node's last op once its block is loaded, and later splits only cut before
// it). A start version computed on a replaced node goes with it; the node that took its place
// computes its own on first demand.
//
// Rollback: open_journal() before an import; rollback_journal() puts nodes, version and caches
// back exactly as they were, close_journal() keeps the changes.
//
// The open local transaction is counted before it commits: each run of ops it records extends
// one pending node (extend_pending_node), which vv() and frontiers() include and get_node and
// next_lamport find; its commit (handle_new_change with from_local) drops that node and stores
// the change as any other. Ops the transaction takes back leave the pending node again
// (retract_pending_node), which a node's shape in a causal graph never otherwise allows.
//
// A trimmed history may start at several heads: a shallow snapshot exported at a version of two
// concurrent heads starts there, and the graph is filled from it rather than stopped, as a
// start of one head alone would have it (a peer's snapshot must load). Only a root of one id
// stands for the whole trimmed part in id_in_history: of several concurrent root deps none holds
// the others, and the graph no longer has their nodes, so it answers unknown for them.
// is_before_shallow_start takes a version that holds one of several start heads and has moved
// on from the others (every head kept or in its history) as after the start, where a version
// that holds a start head and differs from the start would count as before it: the importer of
// a snapshot cut at two concurrent heads replays its kept history to such a version, and
// refusing it left the blob unloadable. Of a start of one head, the rule is unchanged.
//
// Lazy loading: a graph filled from a stored history (init_from_snapshot) holds no node at first,
// only the latest version and, per peer, the counter below which its nodes are still in the
// source's blocks (unparsed_vv). A lookup below that counter takes the peer's blocks from the top
// down, one block per step, until it reaches the id; a dep a loaded node names inside a block not
// loaded yet waits in pending_dep_points, and the node holding it is cut after it when its block
// comes. Opening a snapshot thus builds nothing, and a query near the latest version builds only
// the newest blocks. dump() loads everything first, node_count() counts what is loaded.
// - Lookups return nodes, not results: a block the source cannot read leaves its nodes missing
//   and its failure in load_failure(). The op log reads and checks every block header when it
//   loads a snapshot, so a stored block whose nodes cannot be read never reaches the graph.
// - No locks of its own: every caller holds the document's op-log lock, reads included.
// - A rollback scope takes back what it loaded too (the unbuilt counters and waiting deps are
//   journaled whole, and nodes loaded inside are dropped): they load again when next reached.
// - id_in_history while blocks are unbuilt answers false for an op past the graph's end, as the
//   start versions of a built graph do, rather than unknown: one question, one answer, whatever
//   has been built.
//
// A lookup past the end of the pending node answers none, as every lookup of an id the graph
// does not hold does, rather than stopping the program: the caller's id may come from outside.
//
// vv_to_frontiers refuses a version with a head the graph lacks with FrontiersNotFound, a
// single head too, where reducing one head alone would hand it back unchecked: every caller
// walks the graph from the answer, and a walk from an id the graph lacks stops the program.
// vv_to_frontiers_lenient still answers the unreduced heads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/oplog/dag/dag_node.hpp"

namespace kelm {

// Where a lazily loaded graph takes its nodes from: the stored blocks of the op log.
class DagNodeSource {
 public:
  virtual ~DagNodeSource() = default;
  // The nodes of the block holding id, in counter order (built with push_merged); empty when no
  // block holds it; the recorded failure when the block cannot be read.
  virtual base::Result<std::vector<DagNode>, KelmError> block_nodes_containing(ID id) const = 0;
};

// Where a trimmed history starts: its heads, its version, and the deps of the ops that begin it.
struct ShallowStart {
  Frontiers frontiers;
  VersionVector vv;
  Frontiers root_deps;
};

class ChangeDag {
 public:
  ChangeDag() = default;

  // The node holding id (the pending node included), or null.
  DagNodePtr get_node(ID id) const;
  // Adds an accepted change: its first id, lamport, timestamp, deps and length in ops. A local
  // change (from_local) is the pending node's transaction committing: the node must be there
  // and end where the change ends.
  void handle_new_change(ID id, Lamport lamport, std::int64_t timestamp, const Frontiers& deps,
                         std::uint32_t len, bool from_local = false);

  // ---- the open local transaction ----
  // A run of len ops of the transaction starting at `start`; a later run must continue the
  // node (same peer, next counter, its one dep the op before).
  void extend_pending_node(const Frontiers& deps, ID start, Lamport lamport, std::uint32_t len);
  // Takes the pending ops from counter `end` on back out; taking them all puts the version and
  // the caches back as they were before the first run.
  void retract_pending_node(Counter end);
  const DagNode* pending_node() const { return pending_.get(); }

  const VersionVector& vv() const { return vv_; }
  const Frontiers& frontiers() const { return frontiers_; }
  bool is_empty() const { return vv_.empty(); }

  // The version just before the node's first op (cached on the node). Takes the node's handle:
  // the walk may load blocks that replace the node in the map.
  std::shared_ptr<const VersionVector> node_vv(const DagNodePtr& node) const;

  // A trimmed history: ops before shallow_vv are gone; root_deps are the deps of the nodes that
  // start at the shallow start (one per head of `start`), together. Only for a graph that holds
  // nothing yet.
  void set_shallow_start(Frontiers start, VersionVector shallow_vv, Frontiers root_deps);
  // Fills this empty graph with a stored history of version (vv, frontiers), its next lamport and
  // largest timestamp, whose nodes source gives on demand; the source must outlive the graph
  // (or the next reset).
  // A trimmed history's start comes with it: the source then holds no block below it.
  void init_from_snapshot(VersionVector vv, Frontiers frontiers, Lamport next_lamport, std::int64_t max_timestamp,
                          const DagNodeSource* source, std::optional<ShallowStart> start = std::nullopt);
  // The owner of the source moved: the graph reads from its new place.
  void move_source(const DagNodeSource* from, const DagNodeSource* to) {
    if (source_ == from) source_ = to;
  }
  // For each peer, the counter below which its nodes are not loaded yet (empty: all loaded).
  const VersionVector& unparsed_vv() const { return unparsed_vv_; }
  // The ids loaded nodes depend on whose own nodes are not loaded yet.
  const std::set<ID>& pending_dep_points() const { return pending_dep_points_; }
  // The failure of the last load that could not read a block (nodes it would give stay missing).
  const std::optional<KelmError>& load_failure() const { return load_failure_; }

  // Back to a complete, empty history; only for a graph that holds no node.
  void clear_shallow_start();
  const Frontiers& shallow_start_frontiers() const { return shallow_frontiers_; }
  const VersionVector& shallow_start_vv() const { return shallow_vv_; }
  const Frontiers& shallow_root_deps() const { return shallow_root_deps_; }
  bool in_shallow_history(ID id) const { return shallow_vv_.includes_id(id); }

  // ---- version queries ----
  // Lamport of an op inside a node; none when no node holds it.
  std::optional<Lamport> lamport_of(ID id) const;
  // The lamport a change with these deps gets (cached for the latest frontiers).
  Lamport next_lamport(const Frontiers& deps);
  // As next_lamport without the cache; none when a dep lies outside every node.
  std::optional<Lamport> next_lamport_strict(const Frontiers& deps) const;
  // The largest timestamp at the latest frontiers, if known.
  std::optional<std::int64_t> max_timestamp() const;
  // The version holding id and its whole history.
  std::optional<VersionVector> vv_of_id(ID id) const;
  // The last id of every peer of vv after the shallow start (not reduced).
  Frontiers vv_heads(const VersionVector& vv) const;
  base::Result<Frontiers, KelmError> vv_to_frontiers(const VersionVector& vv) const;
  Frontiers vv_to_frontiers_lenient(const VersionVector& vv) const;
  // Version vector of a frontiers value; none when an id is not in the graph.
  std::optional<VersionVector> frontiers_to_vv(const Frontiers& f) const;
  // Whether y is in the history of x (x included); none when x is not in the graph.
  std::optional<bool> id_in_history(ID x, ID y) const;
  bool contains_version(const Frontiers& f) const;
  // The ids of f that are in the history of no other id of f (dag_walks.hpp).
  base::Result<Frontiers, KelmError> shrink_frontiers(const Frontiers& f) const;
  bool is_before_shallow_start(const Frontiers& f) const;
  bool has_ops_of(PeerID peer) const { return vv_.get_or_zero(peer) > 0; }
  // Smallest lamport at which two versions differ; none when they hold the same ops.
  std::optional<Lamport> min_lamport_of_difference(const VersionVector& a, const VersionVector& b) const;

  // Names this graph's history: the same value while the graph only grows, a new one whenever
  // nodes are taken back (a rollback), the start is reset or the graph is copied or assigned.
  // What was learnt of the nodes under one value stays true under it.
  std::uint64_t history_epoch() const { return epoch_.value; }

  // ---- rollback scope ----
  void open_journal();
  void rollback_journal();
  void close_journal();
  bool journal_open() const { return journal_.has_value(); }

  // Every node and field, in a stable order (tests compare states with it).
  std::string dump() const;
  std::size_t node_count() const { return node_map_.size(); }

 private:
  using NodeMap = std::map<ID, std::shared_ptr<DagNode>>;
  NodeMap::iterator find_node(ID id);
  NodeMap::const_iterator find_node(ID id) const;
  // Loads the blocks of id's peer from the top of its unloaded part down until one holds id.
  void ensure_loaded(ID id) const {
    if (!unparsed_vv_.empty()) load_blocks_down_to(id);
  }
  void load_blocks_down_to(ID id) const;
  void ensure_all_loaded() const;
  // Puts one loaded node into the map, cut after each pending dep point it holds.
  void insert_loaded_node(DagNode node) const;
  // A dep of a new node: marks or splits its node, or waits for its block.
  void note_dep(ID dep) const;
  // id_in_history while blocks are unloaded: a walk back from x's node that stops at lamports
  // below y's, so only the blocks between them are loaded.
  std::optional<bool> id_in_history_walk(const DagNodePtr& x_node, ID y) const;
  // Marks or splits the node that holds dep so dep is its last op; false when none holds it.
  bool break_at_dep(ID dep) const;
  void save_node(ID key) const;
  void put_node(std::shared_ptr<DagNode> node) const;

  // The node with the greatest start of one peer: where that peer's next change extends the
  // graph. A run of local commits finds it without a search. A copy starts without it.
  struct PeerTail {
    PeerTail() = default;
    PeerTail(const PeerTail&) {}
    PeerTail& operator=(const PeerTail&) {
      known = false;
      return *this;
    }
    NodeMap::iterator at;
    bool known = false;
  };
  NodeMap::iterator last_node_of(PeerID peer);

  // The nodes of the last lookups, one per peer slot: imports and commits ask again and again
  // for the newest ops of the few peers that write (deps, frontiers), which a search of the
  // whole map took several hundred instructions each to find. An entry is checked against the
  // id before it is used; erasing a node forgets them all, and a copy starts without them.
  struct RecentNodes {
    static constexpr std::size_t kSlots = 4;
    RecentNodes() = default;
    RecentNodes(const RecentNodes&) {}
    RecentNodes& operator=(const RecentNodes&) {
      forget();
      return *this;
    }
    void forget() { used = 0; }
    NodeMap::const_iterator at[kSlots];
    std::uint8_t used = 0;  // bit k: at[k] names a node of the map
  };
  mutable RecentNodes recent_;

  struct Epoch {
    Epoch() = default;
    Epoch(const Epoch&) {}
    Epoch& operator=(const Epoch&) {
      renew();
      return *this;
    }
    void renew() { value = next(); }
    static std::uint64_t next();
    std::uint64_t value = next();
  };

  // Loading fills the map behind const lookups: it is mutable, as are the load's bookkeeping.
  mutable NodeMap node_map_;
  mutable PeerTail tail_;
  const DagNodeSource* source_ = nullptr;
  mutable VersionVector unparsed_vv_;
  mutable std::set<ID> pending_dep_points_;
  mutable std::optional<KelmError> load_failure_;
  Epoch epoch_;
  VersionVector vv_;
  Frontiers frontiers_;
  Frontiers shallow_frontiers_;
  VersionVector shallow_vv_;
  Frontiers shallow_root_deps_;
  std::optional<Lamport> next_lamport_cache_;
  std::optional<std::int64_t> max_timestamp_cache_;

  // The open transaction's node, outside node_map_, and what its first run replaced.
  std::shared_ptr<DagNode> pending_;
  struct SavedCaches {
    std::optional<Lamport> next_lamport_cache;
    std::optional<std::int64_t> max_timestamp_cache;
    std::size_t frontiers_len = 0;
    Frontiers frontiers;
    std::optional<Counter> vv_entry;
  };
  std::optional<SavedCaches> saved_caches_;
  // The last committed transaction's node, when nothing else held it, for the next one to
  // fill: a commit per keystroke otherwise allocates and frees a node each time. Never shown
  // to a reader; a copy of the graph starts without it.
  struct SparePending {
    SparePending() = default;
    SparePending(const SparePending&) {}
    SparePending& operator=(const SparePending&) {
      node.reset();
      return *this;
    }
    SparePending(SparePending&&) noexcept = default;
    SparePending& operator=(SparePending&&) noexcept = default;
    void keep(std::shared_ptr<DagNode> n) { node = n.use_count() == 1 ? std::move(n) : nullptr; }
    std::shared_ptr<DagNode> take() { return node.use_count() == 1 ? std::move(node) : nullptr; }
    std::shared_ptr<DagNode> node;
  };
  SparePending spare_pending_;

  struct Journal {
    VersionVector vv;
    Frontiers frontiers;
    std::optional<Lamport> next_lamport_cache;
    std::optional<std::int64_t> max_timestamp_cache;
    // The load's bookkeeping: nodes loaded in the scope go with it, and load again later.
    VersionVector unparsed_vv;
    std::set<ID> pending_dep_points;
    // Every key touched in the scope, with its node before the first change (null: absent).
    std::map<ID, std::shared_ptr<DagNode>> saved;
  };
  mutable std::optional<Journal> journal_;
};

}  // namespace kelm
