#include "kelm/doc_state/container_path.hpp"

#include <algorithm>

#include "kelm/core/mergeable_child.hpp"

#include "kelm/doc_state/document_state.hpp"

namespace kelm {

namespace {

// A mergeable child sits under its key while the parent map holds the child's marker there.
std::optional<PathIndex> mergeable_child_index(DocumentState& state, ContainerIdx parent,
                                               const MergeableChildParts& parts) {
  if (parent.container_type() != ContainerType::map() || !state.has_container(parent)) return std::nullopt;
  std::optional<ContainerID> parent_id = state.arena().idx_to_id(parent);
  if (!parent_id || !(*parent_id == parts.parent)) return std::nullopt;
  auto found = state.state_for_read(parent);
  if (!found) return std::nullopt;
  const auto* map = std::get_if<MapState>(*found);
  const KelmValue* value = map ? map->get(parts.key) : nullptr;
  if (!value || mergeable_marker_kind(*parent_id, parts.key, *value) != std::optional<ContainerType>(parts.kind)) {
    return std::nullopt;
  }
  return PathIndex(InternalString(parts.key));
}

}  // namespace

std::optional<PathIndex> child_index(DocumentState& state, ContainerIdx parent, const ContainerID& child) {
  if (auto parts = split_mergeable_child_id(child)) return mergeable_child_index(state, parent, *parts);
  if (!state.has_container(parent)) return std::nullopt;
  auto found = state.state_for_read(parent);
  if (!found) return std::nullopt;
  ContainerState& s = **found;
  if (const auto* list = std::get_if<ListState>(&s)) {
    if (auto i = list->get_child_index(child)) return PathIndex(*i);
  } else if (const auto* movable = std::get_if<MovableListState>(&s)) {
    if (auto i = movable->child_index(child, ListIndexKind::User)) return PathIndex(std::uint64_t{*i});
  } else if (const auto* map = std::get_if<MapState>(&s)) {
    if (auto key = map->key_of_child(child)) return PathIndex(InternalString(*key));
  } else if (const auto* tree = std::get_if<TreeState>(&s)) {
    if (child.is_root()) return std::nullopt;
    TreeID node{child.peer(), child.counter()};
    if (tree->contains(node) && tree->is_node_deleted(node) == std::optional<bool>(false)) return PathIndex(node);
  }
  return std::nullopt;
}

std::optional<ContainerPath> container_path(DocumentState& state, ContainerIdx idx) {
  const SharedArena& arena = state.arena();
  std::optional<ContainerID> id = arena.idx_to_id(idx);
  if (!id) return std::nullopt;
  if (id->is_root() && !is_mergeable_child_id(*id)) return ContainerPath{{*id, PathIndex(id->name())}};
  ContainerPath path;
  ContainerIdx current = idx;
  while (true) {
    ParentLookup parent = arena.get_parent(current);
    if (parent.kind != ParentLookup::Kind::Parent) {
      // Only a root ends the walk well; a normal container without a parent is deleted, and a
      // mergeable child without one is no longer in use.
      if (!id->is_root() || is_mergeable_child_id(*id)) return std::nullopt;
      path.emplace_back(*id, PathIndex(id->name()));
      std::reverse(path.begin(), path.end());
      return path;
    }
    std::optional<PathIndex> at = child_index(state, parent.parent, *id);
    if (!at) return std::nullopt;
    path.emplace_back(std::move(*id), std::move(*at));
    current = parent.parent;
    id = arena.idx_to_id(current);
    if (!id) return std::nullopt;
  }
}

}  // namespace kelm
