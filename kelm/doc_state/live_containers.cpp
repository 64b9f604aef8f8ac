#include "kelm/doc_state/live_containers.hpp"

#include <functional>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/doc_state/child_containers.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/state_codec/state_value_codec.hpp"
#include "kelm/state_frame/container_frame.hpp"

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

// A record never decoded names the parent it was written under, which must be the container
// the walk came through (none for a root).
base::Result<void, KelmError> check_recorded_parent(DocumentState& state, ContainerIdx child,
                                                    std::optional<ContainerIdx> expected) {
  const Bytes* record = state.undecoded_record(child);
  if (!record) return {};
  WF_TRY(ContainerFrameHeader header, read_container_frame_header(*record));
  const SharedArena& arena = state.arena();
  std::optional<ContainerID> expected_id = expected ? arena.idx_to_id(*expected) : std::nullopt;
  if (header.parent == expected_id) return {};
  return base::Err(KelmError::decode_error("container " + debug_string(id_of(arena, child)) + " expects parent " +
                                           debug_of(expected_id) + ", but its snapshot state encodes parent " +
                                           debug_of(header.parent)));
}

// The containers a list's or map's value names, then the mergeable children a map's entries mark.
void visit_value_children(const ContainerID& holder, const KelmValue& value, const ChildVisit& visit) {
  auto one = [&](const KelmValue& v) {
    if (v.is_container()) visit(v.as_container());
  };
  if (value.is_list()) {
    for (const KelmValue& v : value.as_list()) one(v);
  } else if (value.is_map()) {
    for (const auto& [key, v] : value.as_map()) one(v);
    for (const auto& marked : mergeable_children_of_map(holder, value)) visit(marked.second);
  }
}

// The children of a map, list or movable list still stored as a record, read from the value
// section its body starts with; none for other kinds.
std::optional<base::Result<void, KelmError>> children_in_record(BytesView record, const ContainerID& holder,
                                                                ContainerIdx idx, const ChildVisit& visit) {
  const std::uint8_t kind = idx.kind_code();
  if (kind != 0 && kind != 1 && kind != 4) return std::nullopt;
  auto header = read_container_frame_header(record);
  if (!header) return base::Result<void, KelmError>(header.failure());
  BytesView body = record.subspan(header->header_len);
  auto section = kind == 0 ? decode_value_map_section(body) : decode_value_list_section(body);
  if (!section) return base::Result<void, KelmError>(section.failure());
  visit_value_children(holder, section->value, visit);
  return base::Result<void, KelmError>();
}

}  // namespace

base::Result<void, KelmError> for_each_child_container(DocumentState& state, ContainerIdx idx, const ChildVisit& visit) {
  if (!can_hold_children(idx)) return {};
  const ContainerID holder = id_of(state.arena(), idx);
  // Reads only: a decoded state keeps the record beside it and the deep values kept for it.
  if (idx.container_type().kind() == ContainerKind::Tree) {
    WF_TRY(auto tree, state.peek_parent_and_children(idx));
    if (tree) {
      for (const ContainerID& child : tree->children) visit(child);
    }
    return {};
  }
  if (const Bytes* record = state.undecoded_record(idx)) {
    if (auto read = children_in_record(*record, holder, idx, visit)) return std::move(*read);
  }
  WF_TRY(std::optional<KelmValue> value, state.peek_value(idx));
  if (value) visit_value_children(holder, *value, visit);
  return {};
}

namespace {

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
    WF_TRY_VOID(check_recorded_parent(state, entry.idx, entry.expected_parent));
    WF_TRY_VOID(check_parent_link(arena, entry.idx, entry.expected_parent));
    if (!visited.insert(entry.idx).second || !state.has_container(entry.idx)) continue;
    WF_TRY_VOID(for_each_child_container(state, entry.idx, [&](const ContainerID& child) {
      stack.push_back({arena.register_container(child), entry.idx});
    }));
  }
  return visited;
}

}  // namespace

base::Result<LiveSet, KelmError> live_containers(DocumentState& state, std::optional<LiveContainersCache>& cache) {
  std::vector<ContainerIdx> roots = state.stored_root_containers();
  if (!state.in_txn() && cache && cache->version == state.frontiers() && cache->roots == roots) return cache->live;
  cache.reset();
  WF_TRY(std::unordered_set<ContainerIdx> live, collect_live(state, roots));
  // What the set holds that the store does not gets an empty state of its kind.
  for (ContainerIdx idx : live) {
    if (!state.has_container(idx)) (void)state.state_mut(idx);
  }
  std::uint64_t bytes = 4 * std::uint64_t(roots.size()) + 12 * std::uint64_t(live.bucket_count());
  auto shared = std::make_shared<const std::unordered_set<ContainerIdx>>(std::move(live));
  if (!state.in_txn() && bytes <= kLargestCachedSet) cache = LiveContainersCache{state.frontiers(), std::move(roots), shared};
  return shared;
}

}  // namespace kelm
