// The fast path of an import whose new changes simply continue the version the document state
// is at: their ops are written straight into the container states, with no diff calculation.
//
//   auto items = kelm::import_changes_after_frontiers(log, state.frontiers(), state_vv);
//   if (items) {
//     WF_TRY(bool direct, kelm::import_check_ops_direct(state, *items));
//     if (direct) kelm::import_apply_ops_direct(state, *items);
//   }
//
// try_apply_directly (import_checks.hpp) runs these steps after the op log's own conditions.
// The document state is reached through DirectImportState; a check that answers true for an op
// promises that applying it succeeds, so a failing apply is a broken invariant.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/oplog/change_store/change_store_queries.hpp"

namespace kelm {

class OpLog;

// One collected change, and the counter from which its ops are new to the state.
struct DirectImportItem {
  ChangeRef change;
  Counter start = 0;
};

// A stored op converted for the state's apply step.
struct StateInsert {
  std::vector<KelmValue> values;
  std::uint32_t pos = 0;
};
struct StateInsertText {
  std::string text;
  std::uint32_t unicode_len = 0;
  std::uint32_t pos = 0;
};
struct StateDelete {
  ID id_start;
  std::int32_t pos = 0;
  std::int32_t signed_len = 0;
};
struct StateMapSet {
  InternalString key;
  std::optional<KelmValue> value;
};
struct StateCounterAdd {
  double delta = 0;
};
using StateOpContent = std::variant<StateInsert, StateInsertText, StateDelete, StateMapSet, StateCounterAdd>;

struct StateOp {
  ContainerIdx container;
  StateOpContent content;
  ID id;  // of the op's first atom
  Lamport lamport = 0;
};

// What one check run remembers between ops, per container: the length the run's earlier ops
// leave, and the containers the run has touched.
struct DirectCheckScratch {
  std::unordered_map<ContainerIdx, std::uint64_t, ContainerIdxHash> lengths;
  ContainerIdxSet touched;
};

class DirectImportState {
 public:
  virtual ~DirectImportState() = default;
  virtual const Frontiers& frontiers() const = 0;
  virtual void set_frontiers(Frontiers frontiers) = 0;
  // Whether op (whole or a tail) can be applied directly: false for kinds the state merges
  // only through a diff; an error for ops that are wrong for any path ("text insert is not
  // utf-8"). True promises that apply_state_op succeeds.
  virtual base::Result<bool, KelmError> check_direct_op(DirectCheckScratch& scratch, const Op& op) = 0;
  // Applies one op, checking bounds before it writes.
  virtual base::Result<void, KelmError> apply_state_op(const StateOp& op) = 0;
  // The state's own records after a direct import (events when emit, version counters, the
  // per-container records of the applied ops).
  virtual void after_direct_import(std::span<const DirectImportItem> items, bool emit) = 0;
};

// The changes between target (the state's version) and the op log's single head, oldest first;
// none when the path does not apply (more than 100000 changes, a fork, a change the state has).
std::optional<std::vector<DirectImportItem>> import_changes_after_frontiers(const OpLog& log, const Frontiers& target,
                                                                            const VersionVector& known_vv);

base::Result<bool, KelmError> import_check_ops_direct(DirectImportState& state, std::span<const DirectImportItem> items);
void import_apply_ops_direct(DirectImportState& state, std::span<const DirectImportItem> items);
void direct_apply_op(DirectImportState& state, const ChangeRef& change, const Op& op);

}  // namespace kelm
