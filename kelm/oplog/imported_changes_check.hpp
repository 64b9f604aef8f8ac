// The check every batch of changes from outside passes before the op log inserts anything.
//
//   WF_TRY(std::vector<kelm::Change> fresh, kelm::validate_imported_changes(log, std::move(batch), {}));
//
// It refuses a batch that is malformed or contradicts the history the document holds (an id
// reused with other ops or deps, in the store, among the pending changes or inside the batch;
// deps that skip counters of the change's own peer) and trims what is already known, so the
// caller inserts only new ops. It changes nothing itself.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/oplog/op_comparison.hpp"

namespace kelm {

class OpLog;
class ChangeDag;

// `arenas.incoming` names the batch's containers, `arenas.stored` the op log's; with
// `arenas.lenient` repeated ops compare their values by meaning.
base::Result<std::vector<Change>, KelmError> validate_imported_changes(const OpLog& log, std::vector<Change> changes,
                                                                      const OpArenas& arenas);

// DecodeError "Invalid change <id>: <why>".
KelmError invalid_change(const Change& change, const std::string& why);

// The ops of a change from counter `from` on (inside the change); the tail depends on the op
// just before it.
Change change_tail_from(const Change& change, Counter from);

// Whether deps stand before the start of a trimmed history: empty deps, a dep inside the
// trimmed part, or a version strictly below the start. The graph holds every node in memory, so
// its walk cannot fail today; the result carries the error a walk that loads nodes would give.
base::Result<bool, KelmError> frontiers_before_shallow_start(const ChangeDag& dag, const Frontiers& deps);

}  // namespace kelm
