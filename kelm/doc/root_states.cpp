#include "kelm/doc/root_states.hpp"

#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

void ensure_root_state(DocumentState& state, ContainerIdx idx, const ContainerID& id) {
  if (!id.is_root() || is_mergeable_child_id(id) || state.has_container(idx)) return;
  state.ensure_wrapper(idx);
}

}  // namespace

void ensure_root_container_states(DocumentState& state, const std::vector<ContainerIdx>& containers) {
  for (ContainerIdx idx : containers) {
    if (std::optional<ContainerID> id = state.arena().idx_to_id(idx)) ensure_root_state(state, idx, *id);
  }
}

void ensure_pending_root_states(DocumentState& state, const OpLog& log) {
  for (const auto& [peer, ranges] : log.pending().index) {
    for (const auto& [start, entry] : ranges) {
      for (const Op& op : entry.change->ops) {
        if (state.has_container(op.container)) continue;
        std::optional<ContainerID> id = state.arena().idx_to_id(op.container);
        if (!id) panic("decoded op container should be registered");
        ensure_root_state(state, op.container, *id);
      }
    }
  }
}

}  // namespace kelm
