// Walks of the causal graph: common ancestors, reductions and history tests.
//
//   auto [ancestor, mode] = kelm::common_ancestor_and_mode(dag, from, to);
//   // mode Linear: `to` continues `from` in one chain; ImportGreaterUpdates: `to` only adds
//   // changes on top of `from`; Checkout: check out from the ancestor (none = not found).
//   kelm::shrink_frontiers(dag, heads);   // drops heads that another head depends on
//
// An id the graph does not hold is an ordinary answer (absent, false), never an error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/oplog/dag/calc_mode.hpp"
#include "kelm/oplog/dag/change_dag.hpp"

namespace kelm {

// The first len ops of one node.
struct NodePrefix {
  Frontiers deps;
  PeerID peer = 0;
  Counter cnt = 0;
  std::uint64_t len = 1;
  Lamport lamport = 0;

  Counter ctr_last() const { return saturating_counter_add(cnt, std::int64_t(len) - 1); }
  ID id_last() const { return ID{peer, ctr_last()}; }
  Lamport lamport_last() const { return lamport + static_cast<Lamport>(len) - 1; }
  bool contains(ID id) const {
    return id.peer == peer && id.counter >= cnt && std::int64_t(id.counter) < std::int64_t(cnt) + std::int64_t(len);
  }
};

// Order: last lamport, then peer, then the longer prefix first.
bool prefix_less(const NodePrefix& a, const NodePrefix& b);

std::optional<NodePrefix> prefix_ending_at(const ChangeDag& dag, ID id);
std::optional<std::vector<NodePrefix>> prefixes_at(const ChangeDag& dag, const Frontiers& f);
std::optional<std::vector<NodePrefix>> prefix_parents(const ChangeDag& dag, const NodePrefix& p);

bool ids_within_history(const ChangeDag& dag, const Frontiers& f, const std::vector<ID>& ids);
bool touches_missing_history(const ChangeDag& dag, const Frontiers& f);
// Whether every change `to` has beyond `from` descends from all heads of `from`.
bool descends_from_all(const ChangeDag& dag, const Frontiers& from, const Frontiers& to);

// What a walk over ancestors does after a node: not its dependencies, on to them, or no further.
enum class AncestorStep : std::uint8_t { Skip, GoOn, Stop };
// Visits the node holding id, then its ancestors, newest first (last lamport, then peer), each
// once. FrontiersNotFound when the graph does not hold id.
base::Result<void, KelmError> travel_ancestors(const ChangeDag& dag, ID id,
                                               const std::function<AncestorStep(const DagNode&)>& visit);
// The ids of f that are in the history of no other id of f, newest candidates first, each
// walk stopped as soon as no older node can hold a candidate. Fewer than two ids come back as
// they are; FrontiersNotFound for an id of two or more that the graph does not hold.
base::Result<Frontiers, KelmError> shrink_frontiers(const ChangeDag& dag, const Frontiers& f);
// Where the histories of a and b narrow to one line: walking both back at once, in timestamp
// order, cutting nodes so that the sides may meet inside one. The single id there, or empty
// frontiers when they only share the empty version (or an id is not in the graph).
Frontiers single_meeting_point(const ChangeDag& dag, const Frontiers& a, const Frontiers& b);

std::pair<std::optional<Frontiers>, CalcMode> common_ancestor_and_mode(const ChangeDag& dag,
                                                                       const Frontiers& from,
                                                                       const Frontiers& to);
// Whether common_ancestor_and_mode is sure to answer Checkout, told without its ancestor walk:
// a source and a target of two or more heads each, with a change of the target that does not
// descend from every head of the source (two authors' edits arriving at each other's replicas).
bool checkout_without_ancestor_walk(const ChangeDag& dag, const Frontiers& from, const Frontiers& to);

}  // namespace kelm
