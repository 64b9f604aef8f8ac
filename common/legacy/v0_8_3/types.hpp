// The show document of schema V0_8_3: the first show-wide settings (`settings`), a cue's
// position becomes a page point, the flag extension gains a note. The view state still lives in
// one optional `window` record.
#pragma once

#include "common/legacy/v0_7_1/types.hpp"

namespace wrenfold::legacy::v0_8_3 {

using v0_7_1::ClockExtensionData;
using v0_7_1::CueCategory;
using v0_7_1::CueCategorySettings;
using v0_7_1::HorizontalAnchor;
using v0_7_1::OscExtensionData;
using v0_7_1::PagePoint;
using v0_7_1::PerformanceLayout;
using v0_7_1::TableViewOptions;
using v0_7_1::TimerCommand;
using v0_7_1::TimerExtensionData;
using v0_7_1::VerticalAnchor;
using v0_7_1::WidgetInstance;
using v0_7_1::WidgetPosition;
using v0_7_1::WidgetSize;
using v0_7_1::WidgetType;
using v0_7_1::WindowType;

struct FlagExtensionData {
  bool flagged{};
  std::optional<std::string> note;
  bool operator==(const FlagExtensionData&) const = default;
};

using CueExtensionData = v0_7_1::CueExtensionOf<FlagExtensionData, TimerExtensionData, OscExtensionData,
                                               ClockExtensionData>;

// The cue of V0_8_3 to V0_9_5, whose extensions change records from generation to generation.
template <class Extension>
struct CueStateOf {
  std::uint32_t id{};
  std::string cue_number;
  std::uint32_t cue_category{};
  std::optional<std::string> cue_notes;
  std::optional<PagePoint> page_position;
  PagePoint cue_position;
  std::string cue_description;
  std::map<std::string, Extension> cue_extensions;
  bool operator==(const CueStateOf&) const = default;
};

using CueState = CueStateOf<CueExtensionData>;

struct WindowPersistentState {
  WindowType current_window{};
  std::optional<bool> scroll_on_go_next_cue;
  double zoom_level{};
  bool independant_numbers_for_cue_categories{};
  TableViewOptions table_view_options;
  PerformanceLayout performance_layout;
  std::optional<std::string> destination_ip_address;
  std::optional<std::uint16_t> destination_port;
  bool operator==(const WindowPersistentState&) const = default;
};

struct ShowFileSettings {
  double cue_scale{};
  double cue_destination_scale{};
  bool operator==(const ShowFileSettings&) const = default;
};

struct ShowFile {
  std::vector<CueState> cues;
  std::vector<CueCategory> cue_categories;
  std::optional<WindowPersistentState> window;
  ShowFileSettings settings;
  bool operator==(const ShowFile&) const = default;
};

}  // namespace wrenfold::legacy::v0_8_3
