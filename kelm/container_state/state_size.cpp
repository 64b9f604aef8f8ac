/*
 * Estimates the memory of a decoded container state by visiting the variant and adding up fixed
 * costs per structure, entry and slot, and lets a tree give back its empty child lists. Lists
 * estimate themselves, while the larger kinds have a helper here, and those sums get the holder's
 * cost added on top.
 */
#include "kelm/container_state/state_size.hpp"

#include "kelm/core/size_estimate.hpp"

namespace kelm {

namespace {

// The variant's tag and pointer beside each state's own estimate.
constexpr std::uint64_t kStateHolder = 88;
constexpr std::uint64_t kCounterState = 104;
constexpr std::uint64_t kUnknownState = 92;

std::uint64_t map_state_size(const MapState& map) {
  SizeEstimate e;
  e.add(64);
  map.for_each_entry([&](const InternalString& key, const MapValue& entry) {
    // An entry without a value still costs its 48 and its key, so a map with just a valueless
    // "cue" comes to 64 + 48 + 3 = 115.
    e.add(48 + key.size());
    if (entry.value) e.add_value_in_slot(*entry.value);
  });
  return e.total();
}

std::uint64_t movable_list_state_size(const MovableListState& list) {
  SizeEstimate e;
  const MovableListState::TableSlots slots = list.table_slots();
  e.add(216).add(saturating_mul(list.item_len(), 48)).add(saturating_mul(slots.elements, 80));
  e.add(saturating_mul(slots.items, 32)).add(saturating_mul(slots.children, 48));
  // The list value is a temporary built for this count. Naming it keeps it alive while the loop
  // walks the reference that as_list gives.
  const KelmValue values = list.get_value();
  for (const KelmValue& v : values.as_list()) e.add_value_in_slot(v);
  return e.total();
}

std::uint64_t richtext_state_size(const RichtextState& text) {
  SizeEstimate e;
  e.add(96).add(text.len_entity());
  text.for_each_element([&](const RichtextElement&) { e.add(64); });
  return e.total();
}

std::uint64_t tree_state_size(const TreeState& tree) {
  SizeEstimate e;
  // Three nodes and two child lists give 160 + 288 + 144 = 592, and 680 with the holder.
  e.add(160).add(saturating_mul(tree.node_count(), 96)).add(saturating_mul(tree.child_list_count(), 72));
  return e.total();
}

}  // namespace

std::uint64_t estimated_state_size(const ContainerState& state) {
  return std::visit(
      [](const auto& s) -> std::uint64_t {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, CounterState>) {
          // Counter and unknown figures are complete as they stand, so kStateHolder is not added
          // to them.
          return kCounterState;
        } else if constexpr (std::is_same_v<S, UnknownState>) {
          return kUnknownState;
        } else if constexpr (std::is_same_v<S, ListState>) {
          return saturating_add(kStateHolder, s.estimate_size());
        } else if constexpr (std::is_same_v<S, MapState>) {
          return saturating_add(kStateHolder, map_state_size(s));
        } else if constexpr (std::is_same_v<S, MovableListState>) {
          return saturating_add(kStateHolder, movable_list_state_size(s));
        } else if constexpr (std::is_same_v<S, RichtextState>) {
          return saturating_add(kStateHolder, richtext_state_size(s));
        } else {
          return saturating_add(kStateHolder, tree_state_size(s));
        }
      },
      state);
}

void release_state_caches(ContainerState& state) {
  if (auto* tree = std::get_if<TreeState>(&state)) tree->drop_empty_child_lists();
}

}  // namespace kelm
