/*
 * Adds empty states for root containers, and takes them back where a version should not show them.
 * The two adding functions share one filter, which lets through roots that have no state yet.
 * settle_roots_at runs the adding step first and prunes second, so a root that was just added can
 * be dropped again in the same call.
 */
#include "kelm/doc/root_states.hpp"

#include "kelm/container_state/container_wrapper.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/oplog/change_store/change_store_queries.hpp"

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
        // Many ops can share one container, so this test spares the arena lookup once the first of
        // them has made the state.
        if (state.has_container(op.container)) continue;
        std::optional<ContainerID> id = state.arena().idx_to_id(op.container);
        // Unlike in ensure_root_container_states, an unknown index breaks an invariant here and
        // stops the program.
        if (!id) panic("decoded op container should be registered");
        ensure_root_state(state, op.container, *id);
      }
    }
  }
}

base::Result<void, KelmError> settle_roots_at(DocumentState& state, const OpLog& log, const ShallowRootSeed* root,
                                              const std::vector<ContainerIdx>& worked_on, const VersionVector& at) {
  ensure_root_container_states(state, worked_on);
  std::vector<ContainerIdx> empty;
  // Candidates are collected first and dropped in a second loop, so nothing is removed during this
  // walk and the history is read once for all of them.
  for (ContainerIdx idx : state.stored_root_containers()) {
    std::optional<ContainerID> id = state.arena().idx_to_id(idx);
    if (!id || is_mergeable_child_id(*id) || id->container_type().is_unknown()) continue;
    WF_TRY(std::optional<KelmValue> value, state.peek_value(idx));
    // A counter at 0.0 included.
    if (value && container_value_is_empty(id->container_type(), *value)) empty.push_back(idx);
  }
  if (empty.empty()) return {};
  // Only a root that holds nothing can be one that did not exist yet: the history tells.
  WF_TRY(ContainerIdxSet written, containers_touched_between(log.store(), root ? root->vv : VersionVector(), at));
  for (ContainerIdx idx : empty) {
    // A root written and then emptied within `at` is in `written` and stays.
    if (written.count(idx) || (root && root->states && root->states->has_container(idx))) continue;
    state.drop_container(idx);
  }
  return {};
}

}  // namespace kelm
