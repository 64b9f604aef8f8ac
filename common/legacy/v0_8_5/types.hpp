// The show document of schema V0_8_5: the one optional window record of V0_8_3 is split into
// the required view settings (`userSettings`) and six show-wide settings.
#pragma once

#include "common/legacy/v0_8_3/types.hpp"

namespace wrenfold::legacy::v0_8_5 {

using v0_8_3::ClockExtensionData;
using v0_8_3::CueCategory;
using v0_8_3::CueCategorySettings;
using v0_8_3::CueExtensionData;
using v0_8_3::CueState;
using v0_8_3::FlagExtensionData;
using v0_8_3::HorizontalAnchor;
using v0_8_3::OscExtensionData;
using v0_8_3::PagePoint;
using v0_8_3::PerformanceLayout;
using v0_8_3::TableViewOptions;
using v0_8_3::TimerCommand;
using v0_8_3::TimerExtensionData;
using v0_8_3::VerticalAnchor;
using v0_8_3::WidgetInstance;
using v0_8_3::WidgetPosition;
using v0_8_3::WidgetSize;
using v0_8_3::WidgetType;
using v0_8_3::WindowType;

// The view settings of V0_8_5 to V0_9_5; the widget layout changes with the widget kinds.
template <class Layout>
struct UserSettingsOf {
  WindowType current_window{};
  double zoom_level{};
  TableViewOptions table_view_options;
  Layout performance_layout;
  bool operator==(const UserSettingsOf&) const = default;
};

using UserSettings = UserSettingsOf<PerformanceLayout>;

struct ShowFileSettings {
  double cue_scale{};
  double cue_destination_scale{};
  bool independant_numbers_for_cue_categories{};
  bool scroll_on_go_next_cue{};
  std::optional<std::string> destination_ip_address;
  std::optional<std::uint16_t> destination_port;
  bool operator==(const ShowFileSettings&) const = default;
};

// The show document of V0_8_5 to V0_9_6: four keys whose record types change.
template <class Cue, class Category, class User, class Settings>
struct ShowFileOf {
  std::vector<Cue> cues;
  std::vector<Category> cue_categories;
  User user_settings;
  Settings settings;
  bool operator==(const ShowFileOf&) const = default;
};

using ShowFile = ShowFileOf<CueState, CueCategory, UserSettings, ShowFileSettings>;

}  // namespace wrenfold::legacy::v0_8_5
