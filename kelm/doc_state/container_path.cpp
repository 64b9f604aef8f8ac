/*
 * Works out a container's place by climbing from it to its root, asking each parent's present
 * state where it holds the child, then building the path downwards from what the climb collected.
 * The path is a chain of shared nodes linked from leaf to root, so adding a step leaves the nodes
 * above untouched and shared. The arena supplies the parent links, but a link alone proves
 * nothing: child_index must also find the child in the parent's state. A climb that fails at any
 * step yields no path and adds nothing to the cache.
 */
#include "kelm/doc_state/container_path.hpp"

#include <algorithm>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/doc_state/document_state.hpp"

namespace kelm {

namespace {

constexpr std::string_view kPathTarget = "kelm_internal::state";

// A mergeable child sits under its key while the parent map holds the child's marker there.
std::optional<PathIndex> mergeable_child_index(DocumentState& state, ContainerIdx parent,
                                               const MergeableChildParts& parts) {
  if (parent.container_type() != ContainerType::map() || !state.has_container(parent)) return std::nullopt;
  // The child's id itself names the parent it belongs to, so a parent with another id is refused
  // before its entries are read.
  std::optional<ContainerID> parent_id = state.arena().idx_to_id(parent);
  if (!parent_id || !(*parent_id == parts.parent)) return std::nullopt;
  auto found = state.state_for_read(parent);
  if (!found) return std::nullopt;
  const auto* map = std::get_if<MapState>(*found);
  const KelmValue* value = map ? map->get(parts.key) : nullptr;
  // The entry must hold a marker of the child's own kind: once the key is overwritten, or marks a
  // child of another kind, this child has no place there.
  if (!value || mergeable_marker_kind(*parent_id, parts.key, *value) != std::optional<ContainerType>(parts.kind)) {
    return std::nullopt;
  }
  return PathIndex(InternalString(parts.key));
}

}  // namespace

// Mergeable ids are split off first, since their place comes from the parent's marker and not from
// a search for the child's id.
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
    // A tree's child is found through the node with the same peer and counter, which a root id
    // does not have; a deleted node gives no place.
    if (child.is_root()) return std::nullopt;
    TreeID node{child.peer(), child.counter()};
    if (tree->contains(node) && tree->is_node_deleted(node) == std::optional<bool>(false)) return PathIndex(node);
  }
  return std::nullopt;
}

ContainerPath::ContainerPath(std::initializer_list<PathStep> steps) {
  // The new node holds the old leaf, so the assignment's release drops one reference and stops
  // there.
  for (const PathStep& step : steps) *this = child(step.first, step.second);
}

ContainerPath::ContainerPath(const std::vector<PathStep>& steps) {
  for (const PathStep& step : steps) *this = child(step.first, step.second);
}

ContainerPath& ContainerPath::operator=(const ContainerPath& other) {
  // Holding the other leaf before release keeps it alive when a path is assigned to itself.
  std::shared_ptr<Node> kept = other.leaf_;
  release();
  leaf_ = std::move(kept);
  return *this;
}

ContainerPath& ContainerPath::operator=(ContainerPath&& other) noexcept {
  if (this != &other) {
    release();
    leaf_ = std::move(other.leaf_);
  }
  return *this;
}

ContainerPath::~ContainerPath() { release(); }

// A chain of 100,000 steps held by this path alone is let go one step at a time: the nodes'
// own destructors would recurse once per step.
void ContainerPath::release() noexcept {
  // The walk stops at the first node another path still holds, since that path needs it and all
  // above it.
  std::shared_ptr<Node> n = std::move(leaf_);
  while (n && n.use_count() == 1) n = std::move(n->up);
}

ContainerPath ContainerPath::child(ContainerID id, PathIndex index) const {
  ContainerPath out;
  out.leaf_ = std::make_shared<Node>(Node{PathStep(std::move(id), std::move(index)), leaf_, size() + 1});
  return out;
}

std::vector<PathStep> ContainerPath::steps() const {
  std::vector<PathStep> out;
  out.reserve(size());
  walk_up([&](const PathStep& step, const void*) {
    out.push_back(step);
    return true;
  });
  std::reverse(out.begin(), out.end());
  return out;
}

bool operator==(const ContainerPath& a, const ContainerPath& b) {
  if (a.size() != b.size()) return false;
  const ContainerPath::Node* x = a.leaf_.get();
  const ContainerPath::Node* y = b.leaf_.get();
  // Equal sizes make both chains end together, and a node common to both ends the comparison
  // early, as everything above it is shared too.
  for (; x && x != y; x = x->up.get(), y = y->up.get()) {
    if (!(x->step == y->step)) return false;
  }
  return true;
}

std::optional<ContainerPath> container_path(DocumentState& state, ContainerIdx idx, ContainerPathCache* cache) {
  const SharedArena& arena = state.arena();
  if (cache) {
    auto known = cache->find(idx);
    if (known != cache->end()) return known->second;
  }
  std::optional<ContainerID> id = arena.idx_to_id(idx);
  if (!id) return std::nullopt;
  // The steps below the first container whose path is known (or the root), bottom first.
  struct Below {
    ContainerIdx idx;
    ContainerID id;
    PathIndex at;
  };
  std::vector<Below> below;
  ContainerPath top;
  ContainerIdx current = idx;
  while (true) {
    // A mergeable child's id also answers is_root, so without the second test the climb would end
    // below its real parent.
    if (id->is_root() && !is_mergeable_child_id(*id)) {
      top = ContainerPath{{*id, PathIndex(id->name())}};
      if (cache) cache->emplace(current, top);
      break;
    }
    ParentLookup parent = arena.get_parent(current);
    // Only a root ends the walk well; a normal container without a parent is deleted, and a
    // mergeable child without one is no longer in use.
    if (parent.kind != ParentLookup::Kind::Parent) {
      if (is_mergeable_child_id(*id)) {
        emit_info(kPathTarget, "Missing parent - mergeable container is inactive", {{"id", debug_string(*id)}});
      } else {
        emit_info(kPathTarget, "Missing parent - container is deleted", {{"id", to_string(*id)}});
      }
      return std::nullopt;
    }
    std::optional<PathIndex> at = child_index(state, parent.parent, *id);
    if (!at) {
      emit_warning(kPathTarget, "Missing in parent's children");
      return std::nullopt;
    }
    // The id is moved out here, so it must be looked up again for the parent before the next
    // round.
    below.push_back(Below{current, std::move(*id), std::move(*at)});
    current = parent.parent;
    if (cache) {
      auto known = cache->find(current);
      if (known != cache->end()) {
        top = known->second;
        break;
      }
    }
    // A chain longer than the arena loops.
    if (below.size() > arena.container_count()) return std::nullopt;
    id = arena.idx_to_id(current);
    if (!id) return std::nullopt;
  }
  // For the header's example, below holds the text (0), then the list ("cues"), and top is "show";
  // going from the back adds the list first, then the text.
  for (std::size_t i = below.size(); i-- > 0;) {
    top = top.child(std::move(below[i].id), std::move(below[i].at));
    if (cache) cache->emplace(below[i].idx, top);
  }
  return top;
}

}  // namespace kelm
