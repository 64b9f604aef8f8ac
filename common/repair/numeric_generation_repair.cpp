/*
 * Gathers the identifiers that exist in a numbered show, then walks its cues and users and mends
 * references found in none of the sets. The sets are built once, before any change, and stay right
 * because no rule adds, removes or renumbers a category, timer, destination or cue. The helpers
 * edit in place and report nothing.
 */
#include "common/repair/numeric_generation_repair.hpp"

#include <set>
#include <type_traits>

namespace wrenfold::legacy::v0_12_4 {

namespace {

// `front()` stands inside decltype and is never run, so an empty list is allowed and gives an
// empty set.
template <class Items>
auto ids_of(const Items& items) {
  std::set<std::decay_t<decltype(items.front().id)>> ids;
  for (const auto& item : items) ids.insert(item.id);
  return ids;
}

void repair_extension_rows(v0_12_0::CueState& cue, const std::set<std::uint32_t>& timers,
                           const std::set<std::int32_t>& destinations) {
  for (auto& [group, rows] : cue.cue_extensions) {
    for (auto& row : rows) {
      if (auto* osc = std::get_if<v0_10_2::OscExtensionData>(&row.value)) {
        // A row without a destination is left alone; only a set one is looked up.
        if (osc->network_destination_id && !destinations.count(*osc->network_destination_id))
          osc->network_destination_id.reset();
      } else if (auto* timer = std::get_if<v0_10_2::TimerExtensionData>(&row.value)) {
        if (!timers.count(timer->timer_id)) timer->timer_id = 0;
      }
    }
  }
}

void repair_stopwatches(v0_12_2::PerformanceLayout& layout, const std::set<std::uint32_t>& timers) {
  for (auto& widget : layout.widgets) {
    if (auto* stopwatch = std::get_if<v0_10_0::StopwatchData>(&widget.widget_type.value)) {
      if (!timers.count(stopwatch->timer_id)) stopwatch->timer_id = 0;
    }
  }
}

void repair_visibility(v0_12_2::ViewSettings& view, const std::vector<v0_10_2::CueCategory>& categories,
                       const std::set<std::uint32_t>& category_ids) {
  auto& visibility = view.cue_category_visibility;
  // `erase` returns the entry after the erased one, so the loop steps forward by itself only when
  // it keeps an entry. With categories 1 and 2 and entries for 2 and 9, entry 9 goes, 2 keeps its
  // value and 1 is added as visible.
  for (auto it = visibility.begin(); it != visibility.end();) {
    it = category_ids.count(it->first) ? std::next(it) : visibility.erase(it);
  }
  for (const auto& category : categories) visibility.emplace(category.id, v0_11_0::CueCategoryVisibility::visible);
}

void repair_cue_destination(v0_12_0::CueState& cue, const std::set<std::uint32_t>& cue_ids) {
  if (!cue.cue_destination) return;
  const auto* target = std::get_if<v0_12_0::CueIdDestination>(&cue.cue_destination->value);
  // `target` is null for other kinds of destination, which therefore stay. Cue 5 pointing at 5, or
  // at a missing 8, loses its destination.
  if (target != nullptr && (!cue_ids.count(target->cue_id) || target->cue_id == cue.id)) cue.cue_destination.reset();
}

}  // namespace

void sanitize_references(ShowFile& show) {
  const auto category_ids = ids_of(show.cue_categories);
  const auto timer_ids = ids_of(show.settings.timers);
  const auto destination_ids = ids_of(show.settings.network_destinations);
  const auto cue_ids = ids_of(show.cues);

  for (auto& cue : show.cues) {
    if (!category_ids.count(cue.cue_category) && !show.cue_categories.empty())
      cue.cue_category = show.cue_categories.front().id;
    repair_extension_rows(cue, timer_ids, destination_ids);
  }
  for (auto& [name, user] : show.user_settings_by_username) {
    repair_stopwatches(user.performance_layout, timer_ids);
    repair_stopwatches(user.widgets_window_layout, timer_ids);
    repair_visibility(user.view_settings, show.cue_categories, category_ids);
  }
  for (auto& cue : show.cues) repair_cue_destination(cue, cue_ids);
}

}  // namespace wrenfold::legacy::v0_12_4
