/*
 * Turns a freshly loaded state into arena links and an import event, reading each container's
 * content through whole_state_diff in both. link_loaded_children walks down from the roots and
 * registers parents with the arena; whole_document_event then takes every container that has a
 * path and reports its full content.
 */
#include "kelm/doc/loaded_state.hpp"

#include <algorithm>

#include "kelm/doc_state/container_path.hpp"
#include "kelm/doc_state/child_containers.hpp"
#include "kelm/doc_state/whole_state.hpp"

namespace kelm {

base::Result<DocEvent, KelmError> whole_document_event(DocumentState& state, const Frontiers& to) {
  DocEvent event{TriggerKind::Import, "", {}, to, {}, nullptr};
  ContainerPathCache paths;
  for (ContainerIdx idx : state.container_indexes()) {
    std::optional<ContainerPath> path = container_path(state, idx, &paths);
    // A container without a path gets no entry in the event.
    if (!path) continue;
    // An empty container is reported too (with an empty diff): the document's value shows it.
    WF_TRY(ContainerState * held, state.state_mut(idx));
    ExternalDiff whole = whole_state_diff(*held);
    resolve_mergeable_children(whole, path->back().first, state.arena());
    event.diffs.push_back(ContainerDiffEvent{path->back().first, std::move(whole), std::move(*path), std::nullopt});
  }
  // Each path ends in the container itself, so a parent's path is shorter than its child's and
  // sorts first; equal lengths keep the order of container_indexes.
  std::stable_sort(event.diffs.begin(), event.diffs.end(), [](const ContainerDiffEvent& a, const ContainerDiffEvent& b) {
    return a.path.size() < b.path.size();
  });
  return event;
}

// The state names the parents of its containers; a trimmed history has lost the ops that did.
base::Result<void, KelmError> link_loaded_children(DocumentState& state, const SharedArena& arena) {
  std::vector<ContainerIdx> layer;
  for (ContainerIdx root : arena.root_containers()) {
    if (state.has_container(root)) layer.push_back(root);
  }
  while (!layer.empty()) {
    std::vector<ContainerIdx> next;
    for (ContainerIdx parent : layer) {
      const ContainerKind kind = parent.container_type().kind();
      // These two kinds hold no child containers, so their state is not fetched.
      if (kind == ContainerKind::Text || kind == ContainerKind::Counter) continue;
      WF_TRY(ContainerState * held, state.state_mut(parent));
      std::vector<ContainerID> children;
      visit_child_container_ids(whole_state_diff(*held), [&](const ContainerID& child) { children.push_back(child); });
      // Must precede the descent: refusing an ancestor as a child is what keeps this walk from
      // circling forever. Links made for earlier parents are not undone here.
      if (!arena.register_children(parent, children)) {
        return base::Err(KelmError::decode_error("decode_snapshot: a container of the state holds one of its ancestors"));
      }
      for (const ContainerID& child : children) {
        // A child without a state is registered but not walked further.
        std::optional<ContainerIdx> idx = arena.id_to_idx(child);
        if (idx && state.has_container(*idx)) next.push_back(*idx);
      }
    }
    layer = std::move(next);
  }
  return {};
}

}  // namespace kelm
