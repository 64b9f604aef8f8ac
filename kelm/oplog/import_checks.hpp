// Decisions the op log makes about an incoming batch before and while it stores it.
//
//   WF_TRY_VOID(kelm::check_known_overlap(log.store(), change, from, to, arenas));  // UsedOpID?
//   WF_TRY(auto summary, kelm::analyse_import_batch(log, changes, /*only_ordering_ops=*/true));
//   summary.has_applicable;   // some new change can be inserted at once
//   WF_TRY(bool applied, kelm::try_apply_directly(log, state, frontiers_before_import, /*emit=*/true));
//
// check_known_overlap: the counters [from, to) of an incoming change that the op log already
// has must be the very same ops with the same deps, else the id was reused by another edit.
#pragma once

#include <span>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/oplog/dag/change_dag.hpp"
#include "kelm/oplog/direct_import.hpp"
#include "kelm/oplog/op_comparison.hpp"

namespace kelm {

class OpLog;

// Over one ordered run of stored changes of the incoming change's peer.
base::Result<void, KelmError> check_known_overlap(std::span<const Change> stored, const Change& incoming,
                                                  Counter from, Counter to, const OpArenas& arenas);
// Over the store's changes, fetching one block after the other as the range goes on; a block
// held as bytes only that ends inside the range is compared in its encoded form and stays
// unparsed. A counter the store cannot find ends the comparison.
base::Result<void, KelmError> check_known_overlap(const ChangeStore& store, const Change& incoming, Counter from,
                                                  Counter to, const OpArenas& arenas);

struct ImportBatchSummary {
  bool has_applicable = false;      // a new change has every dep in the graph
  bool depends_on_trimmed = false;  // a new change stands on history the op log trimmed
  bool order_sensitive = false;     // an op whose merge depends on the order of concurrent ops
};

// Whether a change depends on a version before the start of a trimmed history.
bool depends_on_trimmed_history(const ChangeDag& dag, const Change& change);

// Whether an op merges differently depending on the order of concurrent ops. Without
// only_ordering_ops every op on a list, text, tree or movable list counts; with it only style
// ends, movable-list moves and sets, and tree ops other than a creation or move under the root
// or the deleted root.
bool is_order_sensitive_op(const Op& op, bool only_ordering_ops);

base::Result<ImportBatchSummary, KelmError> analyse_import_batch(const OpLog& log, std::span<const Change> changes,
                                                                 bool only_ordering_ops);

}  // namespace kelm

namespace kelm {

// After an import: applies the new changes straight to the state when they continue its version
// in a line (the state was at the op log's head, no trimmed history, no open rollback scope, a
// single new head). False leaves the state untouched; the caller then goes through the diff
// calculator. A caller that opened the scope itself and commits it right after a success may
// say so (scope_is_callers): an error still comes before any write, for it to abandon the scope.
base::Result<bool, KelmError> try_apply_directly(OpLog& log, DirectImportState& state,
                                                 const Frontiers& previous_latest, bool emit,
                                                 bool scope_is_callers = false);

}  // namespace kelm
