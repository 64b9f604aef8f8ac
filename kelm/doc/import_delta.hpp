// The delta an import applies to the state, before it is applied: from the empty version when
// the import summary was kept (the batch is all the state lacks), and the test that sends a
// movable-list delta back for a full calculation when the state cannot complete its elements.
//
//   WF_TRY(kelm::DocumentDiff delta, kelm::import_delta_from_summary(log, *summary, &arena));
//   if (kelm::movable_list_delta_needs_recompute(state, delta)) { ... calculate afresh ... }
#pragma once

#include "base/result.hpp"
#include "kelm/doc/import_summary.hpp"
#include "kelm/doc_state/document_state.hpp"

namespace kelm {

class OpLog;
class SharedArena;

// The diff from the empty version to the summary's version vector, every container in Import
// mode. The caller holds the op log. worked_on receives every container the calculation worked on.
base::Result<DocumentDiff, KelmError> import_delta_from_summary(const OpLog& log, const ImportSummary& summary,
                                                                const SharedArena* arena,
                                                                std::vector<ContainerIdx>* worked_on = nullptr);

// Whether a movable-list diff of delta has an element entry without its position or its value
// that the state cannot fill in: the list is not decoded, or its element table lacks the id.
// The caller holds the state.
bool movable_list_delta_needs_recompute(DocumentState& state, const DocumentDiff& delta);

}  // namespace kelm
