/*
 * Works on a container's content as a whole: whether there is any, and what diff would build it
 * from nothing. Both functions try each state kind in turn and have a fallback for the rest.
 * resolve_mergeable_children is a further step on a map's diff, turning marker values into the
 * children they stand for.
 */
#include "kelm/doc_state/whole_state.hpp"

#include "kelm/core/mergeable_child.hpp"

namespace kelm {

bool state_is_empty(ContainerState& state) {
  if (auto* list = std::get_if<ListState>(&state)) return list->len() == 0;
  // Both counts must be zero, so a list with no items but with elements still counted is not
  // empty.
  if (auto* movable = std::get_if<MovableListState>(&state)) return movable->item_len() == 0 && movable->element_count() == 0;
  if (auto* map = std::get_if<MapState>(&state)) return map->entry_count() == 0;
  if (auto* text = std::get_if<RichtextState>(&state)) return text->len_entity() == 0;
  if (auto* tree = std::get_if<TreeState>(&state)) return tree->node_count() == 0;
  // Kinds not listed above, counters among them, count as holding something whatever their value.
  return false;
}

ExternalDiff whole_state_diff(ContainerState& state) {
  if (auto* list = std::get_if<ListState>(&state)) return list_state_to_diff(*list);
  if (auto* movable = std::get_if<MovableListState>(&state)) return movable_list_to_diff(*movable);
  if (auto* map = std::get_if<MapState>(&state)) return map->to_diff();
  if (auto* tree = std::get_if<TreeState>(&state)) return tree_to_diff(*tree);
  if (auto* counter = std::get_if<CounterState>(&state)) return CounterDiff{counter->value};
  if (auto* text = std::get_if<RichtextState>(&state)) {
    const RichtextRope& rope = text->rope();
    TextDelta delta;
    auto runs = rope.slice_delta(0, rope.len_unicode(), IndexKind::Unicode);
    if (!runs) return delta;  // a loaded rope reads whole; nothing to report otherwise
    for (const StyledText& run : *runs) {
      TextMeta attributes;
      for (const auto& [key, set] : run.styles) {
        // A style taken off again (null) is told too: applied to an empty text, the diff leaves
        // the styles as they stand.
        if (!set.empty()) attributes.styles.emplace(key, set.winner()->value);
      }
      delta.append_insert(StringSlice::owned(run.text), attributes);
    }
    return delta;
  }
  return UnknownDiff{};
}

void resolve_mergeable_children(ExternalDiff& diff, const ContainerID& map, const SharedArena& arena) {
  auto* delta = std::get_if<ResolvedMapDelta>(&diff);
  if (!delta) return;
  for (auto& [key, entry] : *delta) {
    // Entries without a value and ordinary values stay as they are.
    if (!entry.value || !mergeable_marker_kind(map, key, *entry.value)) continue;
    entry.value = resolve_map_value(map, key, std::move(*entry.value));
    // Gives the resolved child an arena index, which the marker alone did not ensure.
    if (entry.value->is_container()) (void)arena.register_container(entry.value->as_container());
  }
}

}  // namespace kelm
