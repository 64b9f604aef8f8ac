// The show document of schema V0_9_3, which brings timers: a list of timer definitions in the
// show settings, timer extensions that name their timer, stopwatch widgets bound to a timer and
// the digital-clock widget.
#pragma once

#include "common/legacy/engine/enumeration.hpp"
#include "common/legacy/v0_9_2/types.hpp"

namespace wrenfold::legacy::v0_9_3 {

using v0_9_2::ClockExtensionData;
using v0_9_2::CueCategory;
using v0_9_2::CueCategorySettings;
using v0_9_2::FlagExtensionData;
using v0_9_2::HorizontalAnchor;
using v0_9_2::OscExtensionData;
using v0_9_2::PagePoint;
using v0_9_2::TableViewOptions;
using v0_9_2::TimerCommand;
using v0_9_2::VerticalAnchor;
using v0_9_2::WidgetPosition;
using v0_9_2::WidgetSize;
using v0_9_2::WindowType;

struct TimerDefinition {
  std::uint32_t id{};
  std::string name;
  std::string color;
  bool operator==(const TimerDefinition&) const = default;
};

struct ShowFileSettings {
  double cue_scale{};
  double cue_destination_scale{};
  bool independant_numbers_for_cue_categories{};
  bool scroll_on_go_next_cue{};
  std::optional<std::string> destination_ip_address;
  std::optional<std::uint16_t> destination_port;
  std::vector<TimerDefinition> timers;
  bool operator==(const ShowFileSettings&) const = default;
};

// The display time widens in V0_9_4; the record stays.
template <class Time>
struct TimerExtensionDataOf {
  TimerCommand command{};
  std::optional<Time> display_time;
  std::uint32_t timer_id{};
  bool operator==(const TimerExtensionDataOf&) const = default;
};

using TimerExtensionData = TimerExtensionDataOf<std::uint32_t>;

using CueExtensionData = v0_7_1::CueExtensionOf<FlagExtensionData, TimerExtensionData, OscExtensionData,
                                               ClockExtensionData>;
using CueState = v0_8_3::CueStateOf<CueExtensionData>;

struct StopwatchData {
  std::uint32_t timer_id{};
  bool operator==(const StopwatchData&) const = default;
};

// The widget kinds without data, shared by the widget-kind unions of V0_9_3 and later.
struct GoButton : UnitVariant {};
struct BackButton : UnitVariant {};
struct GoButtonPair : UnitVariant {};
struct DigitalClock : UnitVariant {};
struct NextPageButton : UnitVariant {};
struct PreviousPageButton : UnitVariant {};
struct PageButtonPair : UnitVariant {};

struct WidgetType {
  std::variant<GoButton, BackButton, GoButtonPair, StopwatchData, DigitalClock, NextPageButton, PreviousPageButton,
               PageButtonPair>
      value;
  bool operator==(const WidgetType&) const = default;
};

using WidgetInstance = v0_7_1::WidgetInstanceOf<WidgetType>;
using PerformanceLayout = v0_7_1::PerformanceLayoutOf<WidgetInstance>;
using UserSettings = v0_8_5::UserSettingsOf<PerformanceLayout>;
using ShowFile = v0_8_5::ShowFileOf<CueState, CueCategory, UserSettings, ShowFileSettings>;

}  // namespace wrenfold::legacy::v0_9_3
