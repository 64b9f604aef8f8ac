/*
 * Measures and compacts the document state, holding the state lock for the whole of each call.
 */
#include <mutex>
#include <unordered_set>

#include "kelm/doc/kelm_doc.hpp"

namespace kelm {

std::uint64_t KelmDoc::state_memory() const {
  std::lock_guard lock(core_->state_lock());
  return core_->doc_state_locked().estimated_memory();
}

CompactionOutcome KelmDoc::compact_state(std::uint64_t target_bytes, const std::vector<ContainerID>& keep,
                                         CompactionMode mode) const {
  std::lock_guard lock(core_->state_lock());
  DocumentState& state = core_->doc_state_locked();
  std::unordered_set<ContainerIdx> kept;
  for (const ContainerID& id : keep) {
    // An id the arena has not registered has no index to keep, so it is skipped without an error;
    // duplicate ids collapse in the set.
    if (std::optional<ContainerIdx> idx = state.arena().id_to_idx(id)) kept.insert(*idx);
  }
  return state.compact(target_bytes, kept, mode);
}

}  // namespace kelm
