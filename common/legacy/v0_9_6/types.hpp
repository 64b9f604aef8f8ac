// The show document of schema V0_9_6: a list of network destinations replaces the one OSC
// destination, OSC extensions name their destination, a cue gains a second page point and the
// view settings gain the layout and geometry of the widgets window.
#pragma once

#include "common/legacy/v0_9_5/types.hpp"

namespace wrenfold::legacy::v0_9_6 {

using v0_9_3::TableViewOptions;
using v0_9_3::WindowType;
using v0_9_4::ClockExtensionData;
using v0_9_4::FlagExtensionData;
using v0_9_4::PagePoint;
using v0_9_5::CueCategory;
using v0_9_5::PerformanceLayout;
using v0_9_4::PerformanceCueFollowMode;
using v0_9_4::TimerDefinition;
using v0_9_4::TimerExtensionData;

struct WidgetsWindowState {
  std::int32_t x{};
  std::int32_t y{};
  std::uint32_t width{};
  std::uint32_t height{};
  bool operator==(const WidgetsWindowState&) const = default;
};

// The view settings of V0_9_6; V0_10_0 extends them per user.
template <class Layout>
struct UserSettingsOf {
  WindowType current_window{};
  double zoom_level{};
  TableViewOptions table_view_options;
  Layout performance_layout;
  Layout widgets_window_layout;
  std::optional<WidgetsWindowState> widgets_window_state;
  bool operator==(const UserSettingsOf&) const = default;
};

using UserSettings = UserSettingsOf<PerformanceLayout>;

struct NetworkDestination {
  std::int32_t id{};
  std::string name;
  std::optional<std::string> ip_address;
  std::optional<std::uint16_t> port;
  bool operator==(const NetworkDestination&) const = default;
};

// The show-wide settings of V0_9_6 to V0_12_0, whose timer record widens in V0_10_2.
template <class Timer>
struct ShowFileSettingsOf {
  double cue_scale{};
  double cue_destination_scale{};
  bool independant_numbers_for_cue_categories{};
  PerformanceCueFollowMode performance_cue_follow_mode{};
  std::vector<NetworkDestination> network_destinations;
  std::vector<Timer> timers;
  bool operator==(const ShowFileSettingsOf&) const = default;
};

using ShowFileSettings = ShowFileSettingsOf<TimerDefinition>;

struct OscExtensionData {
  std::string send_string;
  std::optional<std::int32_t> network_destination_id;
  bool operator==(const OscExtensionData&) const = default;
};

using CueExtensionData = v0_7_1::CueExtensionOf<FlagExtensionData, TimerExtensionData, OscExtensionData,
                                               ClockExtensionData>;

struct CueState {
  std::uint32_t id{};
  std::string cue_number;
  std::uint32_t cue_category{};
  std::optional<std::string> cue_notes;
  std::optional<PagePoint> page_position;
  std::optional<PagePoint> page_position2;
  PagePoint cue_position;
  std::string cue_description;
  std::map<std::string, CueExtensionData> cue_extensions;
  bool operator==(const CueState&) const = default;
};

using ShowFile = v0_8_5::ShowFileOf<CueState, CueCategory, UserSettings, ShowFileSettings>;

}  // namespace wrenfold::legacy::v0_9_6
