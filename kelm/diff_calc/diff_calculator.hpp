// DiffCalculator: the per-container differences between two versions, as a fresh calculator for
// one import or commit (`Once`) or as the document's own calculator for its checkouts
// (`Persistent`), which keeps each container's calculator, and each text's and list's tracker
// over its history, from one calculation to the next.
//
//   kelm::DiffCalculator calc(kelm::RetainMode::Persistent);
//   WF_TRY(kelm::CalculatedDiff d, calc.calculate(oplog, from_vv, from, to_vv, to, nullptr, &arena));
//   WF_TRY_VOID(state.apply_diff(std::move(d.batch)));   // d.mode: how `to` relates to `from`
//
// Imports go through the document's Persistent calculator too (calculate_import), in place of a
// fresh Once calculator per import: a measured collapse of cost. A fresh calculator rebuilds a
// text's or list's tracker from the container's whole history at every import beside the
// state's version, so two authors' edits exchanged one transaction at a time cost the history
// per import. Measured on the friendsforever trace (26,078 transactions of two authors, each
// imported into the other's replica; kelm_crdt_native per-patch, 2026-12-29, the same loaded
// machine): a fresh Once calculator per import replayed it in 465 s (283 s of CPU), the kept
// trackers, which take only the new ops of every later import, in 1.1 s.
//
// One pass walks the changes between the versions in causal order and feeds each op, by
// reference unless it must be cut, to its container's calculator (created on first use, from
// the container's kind); the first op of a container in each change carries the version just
// before it. Map ops both versions hold are not fed, and where the walk starts below `from` only
// the containers that differ between the two versions are fed at all. The diffs are then taken in rounds by
// container depth, parents first (a depth still unknown is asked for again and, once known,
// taken in the next round); the children a diff brings into view are collected and listed,
// without a diff of their own when they received no op.
//
// Where the walk narrowed its start to `from` (the target only adds beside what the source
// changed), the containers the source changed (the import-mode set) start in Import mode, and
// going to a version that holds the source the walk's ops are all they need. The walk between
// the two versions hands such a set also for versions that are concurrent (the target lacks
// some of the source), where a diff may take one only when `to` is strictly after `from`: there
// the narrowed walk lacks the source's own ops, which the diff must take back. Going back or
// beside, those containers are therefore fed their whole history in Checkout mode instead, as
// calc_document_diff computes them: a repair of a wrong result. A counter incremented +5 by
// peer 1 and -2 by peer 2, taken from {1: 1} to {2: 1}, came out -2 from the walk's set where its
// diff is -7; and a map resolves only the keys it is fed, so a key only the source set would
// keep the source's value. A trimmed history passes its shallow-root seed, whose states the sequence
// trackers start from. The batches are those of calc_document_diff; the counters sum what one
// version holds beyond the other per peer in counter order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/diff_calc/container_calculator.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/oplog/change_store/change_store_queries.hpp"
#include "kelm/oplog/changes_between.hpp"

namespace kelm {

enum class RetainMode : std::uint8_t { Once, Persistent };

struct CalculatorEntry {
  std::uint32_t depth = 0;  // as last seen; 0: not known
  ContainerCalculator calculator;
  std::uint64_t last_use = 0;
};

// Answers false for a container whose ops are not fed.
using ContainerFilter = std::function<bool(ContainerIdx)>;

struct CalculatedResults {
  std::vector<ContainerDiffResult> results;  // at most one per container, in no order
  CalcMode mode = CalcMode::Linear;
  // The containers the source changed beside a start narrowed to it, when they were fed their
  // whole history (the target lacks some of the source).
  ContainerIdxSet narrowed;
  // Every container the calculation worked on, also those whose diff came out empty.
  std::vector<ContainerIdx> worked_on;
};

class DiffCalculator {
 public:
  explicit DiffCalculator(RetainMode mode);
  DiffCalculator(const DiffCalculator&) = delete;
  DiffCalculator& operator=(const DiffCalculator&) = delete;

  // Equal versions answer an empty batch with mode Linear and leave a Once calculator unused. A
  // second calculation on a used Once calculator stops the program ("DiffCalculator with
  // retain_mode Once can only be used once"); one whose walk failed does not count as a use.
  // `arena` gives depths and registers the children the diffs bring in (none: depths unknown).
  base::Result<CalculatedDiff, KelmError> calculate(const OpLog& oplog, const VersionVector& from_vv,
                                                    const Frontiers& from, const VersionVector& to_vv,
                                                    const Frontiers& to, const ShallowRootSeed* root = nullptr,
                                                    const SharedArena* arena = nullptr,
                                                    const ContainerFilter& filter = nullptr);
  // The same pass with every container's record, brought-back ones included.
  base::Result<CalculatedResults, KelmError> calculate_results(const OpLog& oplog, const VersionVector& from_vv,
                                                               const Frontiers& from, const VersionVector& to_vv,
                                                               const Frontiers& to,
                                                               const ShallowRootSeed* root = nullptr,
                                                               const SharedArena* arena = nullptr,
                                                               const ContainerFilter& filter = nullptr);

  // An import on a Persistent calculator: each container takes the mode the versions call for,
  // as a Once calculation would, and the texts and lists keep their trackers across imports, so
  // that an import costs its new ops rather than the container's history. A tracker is started
  // where the import does not continue the state in a line, and kept from then on; the other
  // calculators are fresh after every import. An import that changes only containers with kept
  // trackers walks only the changes beyond what they hold, and its mode reads Import.
  base::Result<CalculatedDiff, KelmError> calculate_import(const OpLog& oplog, const VersionVector& from_vv,
                                                           const Frontiers& from, const VersionVector& to_vv,
                                                           const Frontiers& to, const ShallowRootSeed* root,
                                                           const SharedArena* arena);

  CalculatorEntry& get_or_create_calculator(ContainerIdx idx, std::uint32_t depth);
  // Every container the calculator keeps an entry for, in no order.
  std::vector<ContainerIdx> containers() const;
  const CalculatorEntry* calculator(ContainerIdx idx) const;

  RetainMode retain_mode() const { return retain_ == kPersistent ? RetainMode::Persistent : RetainMode::Once; }
  // The texts and lists whose trackers hold their history.
  std::size_t kept_trackers() const;
  // Drops every calculator (the op log was emptied or replaced).
  void clear() {
    table_.clear();
    branch_start_ = {};
  }

 private:
  static constexpr std::uint8_t kOnceUnused = 0, kOnceUsed = 1, kPersistent = 2;
  struct Pass;

  // What every one of `containers` holds, where each keeps a text's or list's tracker that the
  // calculation goes on with as it is (a list only alone: the children its diff brings in are
  // registered in the order the walk reaches the containers). None otherwise.
  std::optional<VersionVector> held_by_kept_trackers(const OpLog& oplog, const ContainerIdxSet& containers) const;

  std::unordered_map<ContainerIdx, CalculatorEntry> table_;
  // A Persistent calculator's last start lowered below the branches (see oplog_changes_between).
  BranchStartMemo branch_start_;
  std::uint64_t uses_ = 0;
  std::uint8_t retain_;
  bool importing_ = false;
};

// One pass of a fresh Once calculator: the batch of an import or a commit, or of a state built
// from the empty version (or a trimmed history's root) up to a version. worked_on, when given,
// receives every container the calculation worked on (CalculatedDiff::worked_on).
base::Result<DocumentDiff, KelmError> calculate_once(const OpLog& oplog, const VersionVector& from_vv,
                                                     const Frontiers& from, const VersionVector& to_vv,
                                                     const Frontiers& to, const ShallowRootSeed* root,
                                                     const SharedArena* arena,
                                                     std::vector<ContainerIdx>* worked_on = nullptr);

// The batch the document state applies: every recorded diff that changes something, the
// containers of the walk in index order, then the narrowed ones in index order.
DocumentDiff to_document_diff(CalculatedResults&& results, const Frontiers& to);

}  // namespace kelm
