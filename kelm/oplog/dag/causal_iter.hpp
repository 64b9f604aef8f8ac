// CausalIter: visits the parts of the graph's nodes inside some target spans so that every
// range comes after the ranges inside the targets that it depends on.
//
//   std::unordered_map<kelm::PeerID, kelm::CounterSpan, kelm::PeerHash> spans{{1, {0, 10}}};
//   auto it = kelm::CausalIter::create(dag, from, std::move(spans));   // Result
//   while (auto item = it->next()) { item->node, item->start, item->end; }
//
// Items are node-relative: ops node.cnt + start up to node.cnt + end - 1.
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>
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

  // A walk visits a few dozen nodes: they are kept in sorted blocks, found by binary search.
  struct Entry {
    ID id;  // the first op inside the targets of one node
    DagNodePtr node;
    std::uint32_t degree = 0;  // its deps inside the targets not yet yielded
    bool waiting = false;      // not yet put on the stack
  };
  Entry* entry(ID id);

  const ChangeDag* dag_;
  Frontiers frontier_;
  std::vector<ID> stack_;
  TargetSpans target_;
  std::vector<Entry> entries_;            // by id
  std::vector<std::pair<ID, ID>> succ_;   // (dep, the entry depending on it), by dep
  std::vector<char> succ_taken_;          // per succ_ item: its dep was yielded
  std::vector<ID> ready_;                 // scratch of next()
};

}  // namespace kelm
