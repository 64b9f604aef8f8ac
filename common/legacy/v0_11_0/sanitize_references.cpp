/*
 * Repairs ids in a show that refer to nothing, editing the show in place. The ids the show defines
 * are collected first, then cues and users are walked and each unknown reference is replaced or
 * cleared. The per-user visibility maps come last, in two steps that can also be called on their
 * own.
 */
#include <set>

#include "common/legacy/v0_11_0/types.hpp"

namespace wrenfold::legacy::v0_11_0 {

namespace {

template <class List>
std::set<decltype(List::value_type::id)> ids_of(const List& items) {
  std::set<decltype(List::value_type::id)> ids;
  for (const auto& item : items) ids.insert(item.id);
  return ids;
}

// Only stopwatch widgets are touched. With timers {1, 2}, a stopwatch on timer 7 goes to 0 and one
// on timer 2 stays.
void reset_unknown_stopwatches(PerformanceLayout& layout, const std::set<std::uint32_t>& timers) {
  for (auto& widget : layout.widgets) {
    if (auto* stopwatch = std::get_if<StopwatchData>(&widget.widget_type.value);
        stopwatch != nullptr && timers.count(stopwatch->timer_id) == 0)
      stopwatch->timer_id = 0;
  }
}

}  // namespace

void sanitize_references(ShowFile& show) {
  // The sets can be built once, since the loops below never change the lists they come from.
  const auto categories = ids_of(show.cue_categories);
  const auto timers = ids_of(show.settings.timers);
  const auto destinations = ids_of(show.settings.network_destinations);
  for (auto& cue : show.cues) {
    // With categories 2 and 5, a cue in category 9 moves to 2. A show without categories offers no
    // substitute, so its cues keep their ids.
    if (!show.cue_categories.empty() && categories.count(cue.cue_category) == 0)
      cue.cue_category = show.cue_categories.front().id;
    for (auto& [key, extensions] : cue.cue_extensions) {
      for (auto& extension : extensions) {
        if (auto* timer = std::get_if<v0_9_4::TimerExtensionData>(&extension.value);
            timer != nullptr && timers.count(timer->timer_id) == 0)
          timer->timer_id = 0;
        // The destination is optional, so an unknown one becomes absent instead of 0.
        if (auto* osc = std::get_if<v0_9_6::OscExtensionData>(&extension.value);
            osc != nullptr && osc->network_destination_id && destinations.count(*osc->network_destination_id) == 0)
          osc->network_destination_id.reset();
      }
    }
  }
  for (auto& [name, user] : show.user_settings_by_username) {
    reset_unknown_stopwatches(user.performance_layout, timers);
    reset_unknown_stopwatches(user.widgets_window_layout, timers);
  }
  // Removal goes first, so the defaults are worked out on maps that hold only known category ids.
  remove_dangling_cue_category_visibility_references(show);
  ensure_cue_category_visibility_defaults(show);
}

void remove_dangling_cue_category_visibility_references(ShowFile& show) {
  const auto categories = ids_of(show.cue_categories);
  for (auto& [name, user] : show.user_settings_by_username) {
    auto& visibility = user.cue_category_visibility;
    // Erasing invalidates the iterator, so the loop continues from the one erase returns.
    for (auto it = visibility.begin(); it != visibility.end();)
      it = categories.count(it->first) ? std::next(it) : visibility.erase(it);
  }
}

void ensure_cue_category_visibility_defaults(ShowFile& show) { ensure_visibility_defaults(show); }

}  // namespace wrenfold::legacy::v0_11_0
