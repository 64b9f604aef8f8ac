// Schema V0_11_0: the timer-list widget, and per-category visibility in place of the list of
// visible categories. Cues keep the V0_10_3 shape.
#pragma once

#include "common/legacy/v0_10_3/types.hpp"

namespace wrenfold::legacy::v0_11_0 {

using v0_10_0::BackButton;
using v0_10_0::CollaborationUsers;
using v0_10_0::DigitalClock;
using v0_10_0::FlaggedCuesList;
using v0_10_0::GoButton;
using v0_10_0::GoButtonPair;
using v0_10_0::LastCompleteCue;
using v0_10_0::LastCompleteCuesList;
using v0_10_0::NextPageButton;
using v0_10_0::NextUpcomingCue;
using v0_10_0::NextUpcomingCuesList;
using v0_10_0::PageButtonPair;
using v0_10_0::PreviousPageButton;
using v0_10_0::StopwatchData;

struct TimerList : UnitVariant {};

struct WidgetType {
  std::variant<GoButton, BackButton, GoButtonPair, StopwatchData, DigitalClock, NextPageButton, PreviousPageButton,
               PageButtonPair, LastCompleteCue, LastCompleteCuesList, NextUpcomingCue, NextUpcomingCuesList,
               FlaggedCuesList, CollaborationUsers, TimerList>
      value;
  bool operator==(const WidgetType&) const = default;
};

using WidgetInstance = v0_7_1::WidgetInstanceOf<WidgetType>;
using PerformanceLayout = v0_7_1::PerformanceLayoutOf<WidgetInstance>;

enum class CueCategoryVisibility { visible, hidden, skipped };

using v0_10_3::CueState;

struct UserSettings {
  v0_7_1::WindowType current_window = v0_7_1::WindowType::pdf;
  double zoom_level = 1.0;
  v0_7_1::TableViewOptions table_view_options{1.0};
  PerformanceLayout performance_layout;
  PerformanceLayout widgets_window_layout;
  std::optional<v0_9_6::WidgetsWindowState> widgets_window_state;
  std::map<std::uint32_t, CueCategoryVisibility> cue_category_visibility;
  v0_10_0::ShowViewMode show_view_mode = v0_10_0::ShowViewMode::editMode;
  bool operator==(const UserSettings&) const = default;
};

using ShowFile = v0_10_2::ShowFileOf<CueState, UserSettings, v0_10_2::ShowFileSettings>;

// The two widgets a user without a performance layout gets.
std::vector<WidgetInstance> default_widgets_v0_12();

// A user's settings without a stored value: both layouts the default widgets, no categories.
UserSettings default_user_settings_v0_11_0();
// One "__default__" user seeing the four built-in categories.
std::map<std::string, UserSettings> default_user_settings_by_username();
// Every category id of the list, in order, mapped to `visible`.
std::map<std::uint32_t, CueCategoryVisibility> all_visible(const std::vector<v0_10_2::CueCategory>& categories);

// The widgets of the older 14 kinds, unchanged, in the kind list that adds the timer list.
PerformanceLayout widen_layout(v0_10_2::PerformanceLayout layout);

// One user's list of visible categories becomes a visibility for each category of the show:
// `visible` when listed, `hidden` otherwise; listed ids that name no category are dropped.
UserSettings convert_user_settings_v0_10_2_to_v0_11_0(v0_10_2::UserSettings user,
                                                      const std::vector<v0_10_2::CueCategory>& categories);

// Repairs references to items the show does not have (a cue's category, a timer or destination
// of an extension, a stopwatch's timer) and aligns each user's visibility with the categories.
void sanitize_references(ShowFile& show);
// Each user's visibility loses the categories the show does not have.
void remove_dangling_cue_category_visibility_references(ShowFile& show);
// Each user gets `visible` for every category of the show it has no entry for.
void ensure_cue_category_visibility_defaults(ShowFile& show);

// The same for the later generations whose users keep `cue_category_visibility` at the top.
template <class Show>
void ensure_visibility_defaults(Show& show) {
  for (auto& entry : show.user_settings_by_username)
    for (const auto& category : show.cue_categories)
      entry.second.cue_category_visibility.emplace(category.id, CueCategoryVisibility::visible);
}

}  // namespace wrenfold::legacy::v0_11_0
