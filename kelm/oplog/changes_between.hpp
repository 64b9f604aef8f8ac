// The changes between two versions, in causal order, for the diff calculator.
//
//   WF_TRY(auto between, kelm::oplog_changes_between(log, from_vv, from_f, to_vv, to_f, std::nullopt));
//   between.start_vv;                     // replay starts here (a common ancestor, or `from`)
//   while (auto item = between.iter.next()) {
//     if (!*item) return item->error();   // a stored block that cannot be read
//     const kelm::Change& c = (*item)->change.change();
//     (*item)->start, (*item)->end;       // the counters of c inside the walk
//     *(*item)->vv_before;                // the version just before c (refilled every step)
//   }
//
// The walk yields every op of from ∪ to that start_vv lacks, each change after every change it
// depends on. With a container filter, only changes with an op on that container are yielded.
// When the source already has every sequence container the target touches (the target only
// adds map or counter ops beside the source's list edits) the start is narrowed to the source
// itself and `touched_containers` lists what the source added beyond the common part.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.hpp"
#include "kelm/change_block/container_table.hpp"
#include "kelm/oplog/change_store/change_store_queries.hpp"
#include "kelm/oplog/dag/calc_mode.hpp"
#include "kelm/oplog/dag/causal_iter.hpp"
#include "kelm/oplog/dag/dag_walks.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

struct ChangesBetween;

// The last start lowered below every branch, kept by the document's calculator for the next
// walk. Two authors' edits arrive one transaction at a time, each import taking the state to
// the union of both versions; the next import starts where the last one ended, and its start
// is the same as long as its new changes branch off no lower than that start. Checked against
// the new changes alone, the start is reused without walking what both authors did since they
// last met (the changes between the start and the source).
struct BranchStartMemo {
  std::uint64_t epoch = 0;  // the graph's history_epoch when it was learnt; 0: nothing learnt
  VersionVector common;     // the intersection the lowering started from
  VersionVector target;     // the union of both versions
  VersionVector start;      // the greatest version below the intersection that no change of
  Frontiers start_frontiers;  // the union beyond it was made beside
  std::uint64_t reused = 0;   // walks that took their start from here
};

// `arena` resolves the filter container's identity; without one only the index filters.
// `memo`, when given, is read and updated by walks that lower their start below the branches.
base::Result<ChangesBetween, KelmError> oplog_changes_between(const OpLog& oplog, const VersionVector& from_vv,
                                                              const Frontiers& from_frontiers,
                                                              const VersionVector& to_vv,
                                                              const Frontiers& to_frontiers,
                                                              std::optional<ContainerIdx> filter,
                                                              const ContainerTable* arena = nullptr,
                                                              BranchStartMemo* memo = nullptr);

// The changes of `to_vv` beyond `held`, each after every change of them it depends on, with
// their parts above `held`: for the trackers of a Persistent calculator, each of which holds
// every op of its container up to `held` and everything those ops depend on, so that their
// other ops come after what `held` leaves out. `held` need not be a version of the graph.
base::Result<ChangesBetween, KelmError> oplog_changes_beyond(const OpLog& oplog, const VersionVector& held,
                                                             const VersionVector& to_vv);

struct CausalChangeItem {
  ChangeRef change;
  Counter start = 0;
  Counter end = 0;
  // Shared by every item of one walk: holds the version before the latest item only. The diff
  // calculator raises it op by op to the version just before each op it feeds; the next step
  // fills it afresh.
  std::shared_ptr<VersionVector> vv_before;
};

class CausalChangeIter {
 public:
  // None at the end of the walk; an error ends the walk.
  std::optional<base::Result<CausalChangeItem, KelmError>> next();

 private:
  friend base::Result<ChangesBetween, KelmError> oplog_changes_between(
      const OpLog&, const VersionVector&, const Frontiers&, const VersionVector&, const Frontiers&,
      std::optional<ContainerIdx>, const ContainerTable*, BranchStartMemo*);
  friend base::Result<ChangesBetween, KelmError> oplog_changes_beyond(const OpLog&, const VersionVector&,
                                                                      const VersionVector&);
  CausalChangeIter(const OpLog& oplog, CausalIter nodes) : oplog_(&oplog), nodes_(std::move(nodes)) {}
  void advance_node();

  const OpLog* oplog_;
  CausalIter nodes_;
  std::optional<CausalIterItem> current_;
  Counter offset_ = 0;
  VersionVector from_;
  VersionVector to_;
  std::optional<Frontiers> start_frontiers_;
  std::optional<ContainerIdx> filter_;
  // The filter container's identity, when the arena knows it.
  std::optional<ContainerID> history_key_;
  std::shared_ptr<VersionVector> shared_vv_ = std::make_shared<VersionVector>();
};

struct ChangesBetween {
  // Present only when the start was narrowed to the source version.
  std::optional<ContainerIdxSet> touched_containers;
  VersionVector start_vv;
  CalcMode mode = CalcMode::Checkout;
  bool no_branch_below_start = false;
  CausalChangeIter iter;
};

// The deps of the changes inside the spans `to_vv` has beyond `from_vv` that lie strictly below
// `from_vv` (each as the version the change's first op in the span saw); none when one of them
// is outside the graph.
base::Result<std::optional<std::vector<Frontiers>>, KelmError> collect_dep_frontiers_in_spans(
    const OpLog& oplog, const VersionVector& from_vv, const Frontiers& from_frontiers, const VersionVector& to_vv);

}  // namespace kelm
