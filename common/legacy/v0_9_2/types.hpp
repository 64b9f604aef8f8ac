// The show document of schema V0_9_2: only the cue categories change, their display settings
// gaining two page-label switches (the five-switch record of the current model).
#pragma once

#include "common/legacy/v0_8_5/types.hpp"

namespace wrenfold::legacy::v0_9_2 {

using v0_8_5::ClockExtensionData;
using v0_8_5::CueExtensionData;
using v0_8_5::CueState;
using v0_8_5::FlagExtensionData;
using v0_8_5::HorizontalAnchor;
using v0_8_5::OscExtensionData;
using v0_8_5::PagePoint;
using v0_8_5::PerformanceLayout;
using v0_8_5::ShowFileSettings;
using v0_8_5::TableViewOptions;
using v0_8_5::TimerCommand;
using v0_8_5::TimerExtensionData;
using v0_8_5::UserSettings;
using v0_8_5::VerticalAnchor;
using v0_8_5::WidgetInstance;
using v0_8_5::WidgetPosition;
using v0_8_5::WidgetSize;
using v0_8_5::WidgetType;
using v0_8_5::WindowType;

struct CueCategorySettings {
  bool arrows_hidden{};
  bool hide_page_label{};
  bool notes_hidden{};
  bool page_label_number{};
  bool page_label_category{};
  bool operator==(const CueCategorySettings&) const = default;
};

// What a category without `settings` shows: arrows, label and notes, the label with both parts.
inline CueCategorySettings default_cue_category_settings() { return {false, false, false, true, true}; }

struct CueCategory {
  std::uint32_t id{};
  std::string full_name;
  std::string short_hand;
  std::string color;
  bool visible{};
  CueCategorySettings settings = default_cue_category_settings();
  std::vector<std::string> default_cue_extensions;
  bool operator==(const CueCategory&) const = default;
};

using ShowFile = v0_8_5::ShowFileOf<CueState, CueCategory, UserSettings, ShowFileSettings>;

}  // namespace wrenfold::legacy::v0_9_2
