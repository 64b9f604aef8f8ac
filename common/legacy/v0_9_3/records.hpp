// How the V0_9_3 records are read. The stopwatch data reader serves every later generation.
#pragma once

#include "common/legacy/v0_9_2/records.hpp"
#include "common/legacy/v0_9_3/types.hpp"

namespace wrenfold::legacy {

template <>
struct Record<v0_9_3::TimerDefinition> {
  static constexpr std::string_view name = "TimerDefinition";
  static auto fields() {
    using T = v0_9_3::TimerDefinition;
    return std::make_tuple(required("id", &T::id), required("name", &T::name), required("color", &T::color));
  }
};

template <>
struct Record<v0_9_3::ShowFileSettings> {
  static constexpr std::string_view name = "ShowFileSettings";
  static auto fields() {
    using T = v0_9_3::ShowFileSettings;
    return std::make_tuple(
        required("cueScale", &T::cue_scale), required("cueDestinationScale", &T::cue_destination_scale),
        required("independantNumbersForCueCategories", &T::independant_numbers_for_cue_categories),
        required("scrollOnGoNextCue", &T::scroll_on_go_next_cue),
        optional("destinationIpAddress", &T::destination_ip_address),
        optional("destinationPort", &T::destination_port), required("timers", &T::timers));
  }
};

template <class Time>
struct Record<v0_9_3::TimerExtensionDataOf<Time>> {
  static constexpr std::string_view name = "TimerExtensionData";
  static auto fields() {
    using T = v0_9_3::TimerExtensionDataOf<Time>;
    return std::make_tuple(required("command", &T::command), optional("displayTime", &T::display_time),
                           defaulted("timerId", &T::timer_id));
  }
};

template <>
struct Record<v0_9_3::StopwatchData> {
  static constexpr std::string_view name = "StopwatchData";
  static auto fields() { return std::make_tuple(required("timerId", &v0_9_3::StopwatchData::timer_id)); }
};

template <>
struct TaggedUnion<v0_9_3::WidgetType> {
  static constexpr std::array<std::string_view, 8> names{"goButton",       "backButton",         "goButtonPair",
                                                         "stopwatch",      "digitalClock",       "nextPageButton",
                                                         "previousPageButton", "pageButtonPair"};
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
WF_LEGACY_COMPILED_CODEC(v0_9_3::CueExtensionData);
WF_LEGACY_COMPILED_CODEC(v0_9_3::CueState);
WF_LEGACY_COMPILED_CODEC(v0_9_3::PerformanceLayout);
WF_LEGACY_COMPILED_CODEC(v0_9_3::ShowFile);

}  // namespace wrenfold::legacy
