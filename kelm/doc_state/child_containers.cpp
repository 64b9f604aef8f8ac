/*
 * Finds child containers in two places: in a container diff, and in the marker entries of a map
 * value. One walk by id knows the diff kinds; the walk by index wraps it and registers each id
 * before handing it to the sink. The sinks made here write into collections the caller owns and
 * hold them by reference, so those must outlive the sink. The map reader asks a single-entry
 * helper about each entry and keeps the order of the map.
 */
#include "kelm/doc_state/child_containers.hpp"

#include "kelm/container_state/container_wrapper.hpp"
#include "kelm/core/mergeable_child.hpp"

namespace kelm {

void visit_child_containers(const ExternalDiff& diff, const SharedArena& arena, const ChildSink& sink) {
  visit_child_container_ids(diff, [&](const ContainerID& child) { sink(arena.register_container(child)); });
}

// Diffs of a kind not named below match no branch and bring in nothing.
void visit_child_container_ids(const ExternalDiff& diff, const std::function<void(const ContainerID&)>& visit) {
  // Looks at the value itself only: a container inside a plain list or map value is not searched
  // for.
  auto child = [&](const KelmValue& v) {
    if (v.is_container()) visit(v.as_container());
  };
  std::visit(
      [&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, ListDelta>) {
          for (const auto& item : d.items()) {
            if (item.kind != decltype(item.kind)::Replace || item.attr.from_move) continue;
            for (const KelmValue& v : item.value) child(v);
          }
        } else if constexpr (std::is_same_v<D, ResolvedMapDelta>) {
          for (const auto& [key, entry] : d) {
            if (entry.value) child(*entry.value);
          }
        } else if constexpr (std::is_same_v<D, TreeDiff>) {
          for (const TreeDiffItem& item : d) {
            // The node's own id doubles as the id of its map, so a node created as 5@1 brings in
            // the map 5@1. Other item kinds are passed over.
            if (item.kind == TreeDiffItem::Kind::Create) {
              visit(ContainerID::normal(item.target.id(), ContainerType::map()));
            }
          }
        }
      },
      diff);
}

ChildSink collect_children(std::unordered_set<ContainerIdx>& children) {
  return [&children](ContainerIdx idx) { children.insert(idx); };
}

ChildSink collect_children_filtered(ChildTracking flags, const SharedArena& arena,
                                    std::vector<ContainerIdx>& children,
                                    const std::unordered_set<ContainerIdx>& tracked_before,
                                    std::unordered_set<ContainerIdx>& tracked) {
  return [flags, &arena, &children, &tracked_before, &tracked](ContainerIdx idx) {
    // Comes before any filter, so untracked children are reported too, and one met twice is listed
    // twice.
    children.push_back(idx);
    if (flags.parent_tracked) {
      if (!flags.track_tracked_children) return;
      // Asks the set from before, not the one being filled, so with separate sets a child met
      // twice gets the same answer both times.
      if (tracked_before.count(idx) && !is_mergeable_container(arena, idx)) return;
      tracked.insert(idx);
      return;
    }
    if (flags.track_all_children || is_mergeable_container(arena, idx)) tracked.insert(idx);
  };
}

std::vector<std::pair<InternalString, ContainerID>> mergeable_children_of_map(const ContainerID& parent,
                                                                              const KelmValue& map) {
  std::vector<std::pair<InternalString, ContainerID>> out;
  // Anything but a map gives an empty result, so callers need not check first.
  if (!map.is_map()) return out;
  for (const auto& [key, value] : map.as_map()) {
    if (std::optional<ContainerID> child = mergeable_child_of_entry(parent, key, value)) {
      out.emplace_back(InternalString(key), std::move(*child));
    }
  }
  return out;
}

std::optional<ContainerID> mergeable_child_of_entry(const ContainerID& parent, std::string_view key,
                                                    const KelmValue& value) {
  // Markers are binaries: every other value is passed over before the marker is parsed.
  if (!value.is_binary()) return std::nullopt;
  // A binary that is no marker gives no kind, and so no child.
  std::optional<ContainerType> kind = mergeable_marker_kind(parent, key, value);
  if (!kind) return std::nullopt;
  return mergeable_child_id(parent, key, *kind);
}

}  // namespace kelm
