// The show document of schema V0_9_4: timers gain a counting direction, a starting value and a
// negative-value switch, the follow mode of the performance view replaces `scrollOnGoNextCue`,
// and a timer extension's display time becomes a signed 64-bit integer.
#pragma once

#include "common/legacy/v0_9_3/types.hpp"

namespace wrenfold::legacy::v0_9_4 {

using v0_9_3::ClockExtensionData;
using v0_9_3::CueCategory;
using v0_9_3::FlagExtensionData;
using v0_9_3::OscExtensionData;
using v0_9_3::PagePoint;
using v0_9_3::TimerCommand;
using v0_9_3::UserSettings;

enum class TimerDirection { countUp, countDown };
enum class PerformanceCueFollowMode { manualScrolling, jumpWhenOffScreen, pageByPage, alwaysFollow };

using TimerExtensionData = v0_9_3::TimerExtensionDataOf<std::int64_t>;

using CueExtensionData = v0_7_1::CueExtensionOf<FlagExtensionData, TimerExtensionData, OscExtensionData,
                                               ClockExtensionData>;
using CueState = v0_8_3::CueStateOf<CueExtensionData>;

// The start value widens in V0_10_2; the record stays.
template <class StartingAt>
struct TimerDefinitionOf {
  std::uint32_t id{};
  std::string name;
  std::string color;
  TimerDirection direction = TimerDirection::countUp;
  StartingAt starting_at{};
  bool allow_negative{};
  bool operator==(const TimerDefinitionOf&) const = default;
};

using TimerDefinition = TimerDefinitionOf<std::uint32_t>;

struct ShowFileSettings {
  double cue_scale{};
  double cue_destination_scale{};
  bool independant_numbers_for_cue_categories{};
  PerformanceCueFollowMode performance_cue_follow_mode{};
  std::optional<std::string> destination_ip_address;
  std::optional<std::uint16_t> destination_port;
  std::vector<TimerDefinition> timers;
  bool operator==(const ShowFileSettings&) const = default;
};

using ShowFile = v0_8_5::ShowFileOf<CueState, CueCategory, UserSettings, ShowFileSettings>;

}  // namespace wrenfold::legacy::v0_9_4
