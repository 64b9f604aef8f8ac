// The show document pieces of schema V0_10_2 that later generations keep: the clock extension
// with a 64-bit time, the extension union built on it, timer definitions whose start value is
// 64-bit, and the show-wide settings that hold them.
#pragma once

#include "common/legacy/v0_10_0/types.hpp"

namespace wrenfold::legacy::v0_10_2 {

using v0_10_0::CueCategory;
using v0_10_0::PerformanceLayout;
using v0_10_0::ShowViewMode;
using v0_10_0::WidgetInstance;
using v0_10_0::WidgetType;
using v0_7_1::PagePoint;
using v0_8_3::FlagExtensionData;
using v0_9_4::PerformanceCueFollowMode;
using v0_9_4::TimerDirection;
using v0_9_4::TimerExtensionData;
using v0_9_6::NetworkDestination;
using v0_9_6::OscExtensionData;

struct ClockExtensionData {
  std::optional<std::int64_t> display_time;
  bool operator==(const ClockExtensionData&) const = default;
};

using CueExtensionData =
    v0_7_1::CueExtensionOf<FlagExtensionData, TimerExtensionData, OscExtensionData, ClockExtensionData>;

struct TimerDefinition {
  std::uint32_t id{};
  std::string name;
  std::string color;
  TimerDirection direction = TimerDirection::countUp;
  std::int64_t starting_at{};
  bool allow_negative{};
  bool operator==(const TimerDefinition&) const = default;
};

struct ShowFileSettings {
  double cue_scale{};
  double cue_destination_scale{};
  bool independant_numbers_for_cue_categories{};
  PerformanceCueFollowMode performance_cue_follow_mode{};
  std::vector<NetworkDestination> network_destinations;
  std::vector<TimerDefinition> timers;
  bool operator==(const ShowFileSettings&) const = default;
};

}  // namespace wrenfold::legacy::v0_10_2
