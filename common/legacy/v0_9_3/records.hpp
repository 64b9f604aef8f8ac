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
    return field_table(required("id", &T::id), required("name", &T::name), required("color", &T::color));
  }
};

template <>
struct Record<v0_9_3::ShowFileSettings> {
  static constexpr std::string_view name = "ShowFileSettings";
  static auto fields() {
    using T = v0_9_3::ShowFileSettings;
    // timers comes last, so the first six places match V0_8_5. It is required, though it may be an
    // empty list: a six-element array from V0_8_5 fails with length 6.
    return field_table(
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
    // An array can leave off timerId but not displayTime: ["start", null] reads with timer 0,
    // while ["start"] fails with length 1.
    return field_table(required("command", &T::command), optional("displayTime", &T::display_time),
                       defaulted("timerId", &T::timer_id));
  }
};

template <>
struct Record<v0_9_3::StopwatchData> {
  static constexpr std::string_view name = "StopwatchData";
  // Required, unlike the timerId of a timer extension: a stopwatch has no timer 0 to fall back on.
  static auto fields() { return field_table(required("timerId", &v0_9_3::StopwatchData::timer_id)); }
};

template <>
struct TaggedUnion<v0_9_3::WidgetType> {
  // The unknown-variant error lists the names in this order. Keep the 8 in step with the list: one
  // name too many does not compile, and one too few leaves an empty name at the end.
  static constexpr std::array<std::string_view, 8> names{"goButton",       "backButton",         "goButtonPair",
                                                         "stopwatch",      "digitalClock",       "nextPageButton",
                                                         "previousPageButton", "pageButtonPair"};
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_9_3_COMPILED_CODECS(X) X(v0_9_3::CueExtensionData) X(v0_9_3::CueState) \
  X(v0_9_3::PerformanceLayout) X(v0_9_3::ShowFile)
// Stays below the specializations above, which have to be declared before these types are
// instantiated.
WF_LEGACY_V0_9_3_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
