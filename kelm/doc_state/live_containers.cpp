#include "kelm/doc_state/live_containers.hpp"

#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/doc_state/whole_state.hpp"

namespace kelm {
namespace {

constexpr std::uint64_t kLargestCachedSet = 4u << 20;

std::string debug_of(const std::optional<ContainerID>& id) {
  return id ? "Some(" + debug_string(*id) + ")" : "None";
}

ContainerID id_of(const SharedArena& arena, ContainerIdx idx) {
  std::optional<ContainerID> id = arena.idx_to_id(idx);
  if (!id) panic("InternalError: the container is not registered");
  return *id;
}

// The arena's parent of child must be the container the walk came through; an unknown one is
// recorded as that.
base::Result<void, KelmError> check_parent_link(const SharedArena& arena, ContainerIdx child,
                                                std::optional<ContainerIdx> expected) {
  ParentLookup registered = arena.get_parent(child);
  std::optional<ContainerIdx> found;
  switch (registered.kind) {
    case ParentLookup::Kind::Unknown: arena.set_parent(child, expected); return {};
    case ParentLookup::Kind::Root: break;
    case ParentLookup::Kind::Parent: found = registered.parent; break;
  }
  if (found == expected) return {};
  auto named = [&](std::optional<ContainerIdx> idx) {
    return idx ? debug_of(arena.idx_to_id(*idx)) : std::string("None");
  };
  return base::Err(KelmError::decode_error("container " + debug_string(id_of(arena, child)) + " expects parent " +
                                           named(expected) + ", but its registered parent is " + named(found)));
}

base::Result<std::unordered_set<ContainerIdx>, KelmError> collect_live(DocumentState& state,
                                                                       const std::vector<ContainerIdx>& roots) {
  const SharedArena& arena = state.arena();
  struct Entry {
    ContainerIdx idx;
    std::optional<ContainerIdx> expected_parent;
  };
  std::vector<Entry> stack;
  for (ContainerIdx root : roots) {
    std::optional<ContainerIdx> parent;
    // A mergeable child stands as a root but belongs below the map its name names.
    if (auto parts = split_mergeable_child_id(id_of(arena, root))) parent = arena.register_container(parts->parent);
    stack.push_back({root, parent});
  }
  std::unordered_set<ContainerIdx> visited;
  while (!stack.empty()) {
    Entry entry = stack.back();
    stack.pop_back();
    WF_TRY_VOID(check_parent_link(arena, entry.idx, entry.expected_parent));
    if (!visited.insert(entry.idx).second || !state.has_container(entry.idx)) continue;
    WF_TRY(ContainerState * held, state.state_mut(entry.idx));
    for_each_brought_child(whole_state_diff(*held), [&](const ContainerID& child) {
      stack.push_back({arena.register_container(child), entry.idx});
    });
  }
  return visited;
}

}  // namespace

base::Result<LiveSet, KelmError> live_containers(DocumentState& state, std::optional<LiveContainersCache>& cache) {
  std::vector<ContainerIdx> roots;
  for (ContainerIdx root : state.arena().root_containers()) {
    if (state.has_container(root)) roots.push_back(root);
  }
  if (!state.in_txn() && cache && cache->version == state.frontiers() && cache->roots == roots) return cache->live;
  cache.reset();
  WF_TRY(std::unordered_set<ContainerIdx> live, collect_live(state, roots));
  // What the set holds that the store does not gets an empty state of its kind.
  for (ContainerIdx idx : live) (void)state.state_mut(idx);
  std::uint64_t bytes = 4 * std::uint64_t(roots.size()) + 12 * std::uint64_t(live.bucket_count());
  auto shared = std::make_shared<const std::unordered_set<ContainerIdx>>(std::move(live));
  if (!state.in_txn() && bytes <= kLargestCachedSet) cache = LiveContainersCache{state.frontiers(), std::move(roots), shared};
  return shared;
}

}  // namespace kelm
