// The show document of schemas V0_10_0 and V0_10_1 (one layout): view settings per user name,
// each with the cue categories it sees and its view mode; categories lose their show-wide
// `visible` switch; the collaboration-users widget kind.
#pragma once

#include "common/legacy/v0_9_6/types.hpp"

namespace wrenfold::legacy::v0_10_0 {

using v0_9_2::CueCategorySettings;
using v0_9_3::BackButton;
using v0_9_3::DigitalClock;
using v0_9_3::GoButton;
using v0_9_3::GoButtonPair;
using v0_9_3::HorizontalAnchor;
using v0_9_3::NextPageButton;
using v0_9_3::PageButtonPair;
using v0_9_3::PreviousPageButton;
using v0_9_3::StopwatchData;
using v0_9_3::VerticalAnchor;
using v0_9_3::WidgetPosition;
using v0_9_3::WidgetSize;
using v0_9_5::FlaggedCuesList;
using v0_9_5::LastCompleteCue;
using v0_9_5::LastCompleteCuesList;
using v0_9_5::NextUpcomingCue;
using v0_9_5::NextUpcomingCuesList;
using v0_9_6::CueState;
using v0_9_6::ShowFileSettings;
using v0_9_6::TableViewOptions;
using v0_9_6::WidgetsWindowState;
using v0_9_6::WindowType;

struct CollaborationUsers : UnitVariant {};

struct WidgetType {
  std::variant<GoButton, BackButton, GoButtonPair, StopwatchData, DigitalClock, NextPageButton, PreviousPageButton,
               PageButtonPair, LastCompleteCue, LastCompleteCuesList, NextUpcomingCue, NextUpcomingCuesList,
               FlaggedCuesList, CollaborationUsers>
      value;
  bool operator==(const WidgetType&) const = default;
};

using WidgetInstance = v0_7_1::WidgetInstanceOf<WidgetType>;
using PerformanceLayout = v0_7_1::PerformanceLayoutOf<WidgetInstance>;

enum class ShowViewMode { editMode, performanceMode, customizeViewMode };

struct UserSettings {
  WindowType current_window{};
  double zoom_level{};
  TableViewOptions table_view_options;
  PerformanceLayout performance_layout;
  PerformanceLayout widgets_window_layout;
  std::optional<WidgetsWindowState> widgets_window_state;
  std::vector<std::uint32_t> visible_cue_category_ids;
  ShowViewMode show_view_mode{};
  bool operator==(const UserSettings&) const = default;
};

struct CueCategory {
  std::uint32_t id{};
  std::string full_name;
  std::string short_hand;
  std::string color;
  CueCategorySettings settings = v0_9_2::default_cue_category_settings();
  std::vector<std::string> default_cue_extensions;
  bool operator==(const CueCategory&) const = default;
};

// The key under which a show without user names keeps its one set of view settings.
inline constexpr const char* kDefaultUsername = "__default__";

struct ShowFile {
  std::vector<CueState> cues;
  std::vector<CueCategory> cue_categories;
  std::optional<std::string> default_username;
  std::map<std::string, UserSettings> user_settings_by_username;
  ShowFileSettings settings;
  bool operator==(const ShowFile&) const = default;
};

// The view settings of a show whose file names no user: one "__default__" user with the
// default performance layout, seeing the four built-in categories.
std::map<std::string, UserSettings> default_user_settings_by_username_v0_10_0();

}  // namespace wrenfold::legacy::v0_10_0
