// CausalIter: visits the parts of the graph's nodes inside some target spans so that every
// range comes after the ranges inside the targets that it depends on.
//
//   std::unordered_map<kelm::PeerID, kelm::CounterSpan, kelm::PeerHash> spans{{1, {0, 10}}};
//   auto it = kelm::CausalIter::create(dag, from, std::move(spans));   // Result
//   while (auto item = it->next()) { item->node, item->start, item->end; }
//
// Items are node-relative: ops node.cnt + start up to node.cnt + end - 1.
#pragma once

#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/oplog/dag/change_dag.hpp"

namespace kelm {

using TargetSpans = std::unordered_map<PeerID, CounterSpan, PeerHash>;

struct CausalIterItem {
  DagNodePtr node;
  Counter start = 0;
  Counter end = 0;
};

class CausalIter {
 public:
  static base::Result<CausalIter, KelmError> create(const ChangeDag& dag, Frontiers from, TargetSpans target);
  std::optional<CausalIterItem> next();
  // The last op yielded (the start version before the first step).
  const Frontiers& frontier() const { return frontier_; }

 private:
  CausalIter(const ChangeDag& dag, Frontiers from, TargetSpans target)
      : dag_(&dag), frontier_(std::move(from)), target_(std::move(target)) {}
  bool inside_targets(ID id) const;

  const ChangeDag* dag_;
  Frontiers frontier_;
  std::vector<ID> stack_;
  TargetSpans target_;
  std::unordered_map<ID, std::uint32_t, IdHash> in_degrees_;
  std::map<ID, std::vector<ID>> succ_;
};

}  // namespace kelm
