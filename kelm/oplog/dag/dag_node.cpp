/*
 * Cuts a run of ops into smaller nodes and joins runs that follow on, keeping counters, lamports
 * and deps in step.
 */
#include "kelm/oplog/dag/dag_node.hpp"

namespace kelm {

DagNode DagNode::slice(std::uint32_t from, std::uint32_t to) const {
  DagNode out;
  out.peer = peer;
  out.cnt = saturating_counter_add(cnt, from);
  out.lamport = lamport + from;
  out.len = to - from;
  // Cutting 0..9 at 4 gives a piece whose one dep is counter 3.
  out.deps = from == 0 ? deps : Frontiers::from_id(ID{peer, saturating_counter_add(cnt, std::int64_t(from) - 1)});
  if (vv && from == 0) {
    out.vv = vv;
  } else if (vv) {
    auto copy = std::make_shared<VersionVector>(*vv);
    // The peer's ops before the cut are now history too; the copy leaves the shared vector
    // unchanged.
    copy->insert(peer, out.cnt);
    out.vv = std::move(copy);
  }
  // The rest of the run depends on a piece that stops short.
  out.has_dependent = to == len ? has_dependent : true;
  return out;
}

void push_merged(std::vector<DagNode>& list, DagNode node) {
  if (!list.empty()) {
    DagNode& last = list.back();
    auto single = node.deps.as_single();
    // Extending a marked node would bury the op others depend on.
    if (!last.has_dependent && last.peer == node.peer && last.ctr_end() == node.cnt &&
        last.lamport + last.len == node.lamport && single && single->peer == last.peer && single->counter == node.cnt - 1) {
      last.len += node.len;
      last.has_dependent = node.has_dependent;
      return;
    }
  }
  list.push_back(std::move(node));
}

}  // namespace kelm
