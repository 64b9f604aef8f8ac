/*
 * Builds an import's delta by a one-off calculation from the empty version, and decides whether
 * movable-list entries in a delta can be completed from the state.
 */
#include "kelm/doc/import_delta.hpp"

#include "kelm/core/panic.hpp"
#include "kelm/diff_calc/diff_calculator.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

base::Result<DocumentDiff, KelmError> import_delta_from_summary(const OpLog& log, const ImportSummary& summary,
                                                                const SharedArena* arena,
                                                                std::vector<ContainerIdx>* worked_on) {
  // Equal vectors mean the log ends where the batch does, so its frontiers serve; otherwise they
  // are derived through the DAG.
  Frontiers to = summary.vv == log.vv() ? log.frontiers() : Frontiers();
  if (to.is_empty()) {
    WF_TRY(Frontiers found, log.dag().vv_to_frontiers(summary.vv));
    to = std::move(found);
  }
  // The null argument passes no shallow root, so the calculation starts from nothing.
  WF_TRY(DocumentDiff delta, calculate_once(log, VersionVector(), Frontiers(), summary.vv, to, nullptr, arena, worked_on));
  for (ContainerDiff& d : delta.diffs) d.mode = DiffApplyMode::Import;
  return delta;
}

bool movable_list_delta_needs_recompute(DocumentState& state, const DocumentDiff& delta) {
  for (const ContainerDiff& d : delta.diffs) {
    const auto* list = std::get_if<MovableListInnerDelta>(&d.diff);
    if (!list) continue;
    // Stays null when the list is not decoded or its read yields no state; an incomplete entry
    // then asks for a recompute instead of failing here.
    const MovableListState* decoded = nullptr;
    if (state.is_decoded(d.idx)) {
      auto held = state.state_for_read(d.idx);
      if (held && *held) {
        decoded = std::get_if<MovableListState>(*held);
        if (!decoded) panic("internal error: entered unreachable code: movable list diff for a non movable list container");
      }
    }
    for (const auto& [id, entry] : list->elements) {
      const bool incomplete = !entry.pos || !entry.value_id;
      if (!incomplete) continue;
      // An entry with a value but no position passes if the decoded list holds its id; one unknown
      // id is enough to return true.
      if (!decoded || decoded->element_count() == 0 || !decoded->element(id)) return true;
    }
  }
  return false;
}

}  // namespace kelm
