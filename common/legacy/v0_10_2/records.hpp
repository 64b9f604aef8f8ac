// How the V0_10_2 records are read and written.
#pragma once

#include "common/legacy/v0_10_0/records.hpp"
#include "common/legacy/v0_10_2/types.hpp"

namespace wrenfold::legacy {

template <>
struct Record<v0_10_2::ClockExtensionData> {
  static constexpr std::string_view name = "ClockExtensionData";
  static auto fields() { return std::make_tuple(optional("displayTime", &v0_10_2::ClockExtensionData::display_time)); }
};

template <>
struct Record<v0_10_2::TimerDefinition> {
  static constexpr std::string_view name = "TimerDefinition";
  static auto fields() {
    using T = v0_10_2::TimerDefinition;
    return std::make_tuple(required("id", &T::id), required("name", &T::name), required("color", &T::color),
                           defaulted("direction", &T::direction), defaulted("startingAt", &T::starting_at),
                           defaulted("allowNegative", &T::allow_negative));
  }
};

template <>
struct Record<v0_10_2::ShowFileSettings> {
  static constexpr std::string_view name = "ShowFileSettings";
  static auto fields() {
    using T = v0_10_2::ShowFileSettings;
    return std::make_tuple(
        required("cueScale", &T::cue_scale), required("cueDestinationScale", &T::cue_destination_scale),
        required("independantNumbersForCueCategories", &T::independant_numbers_for_cue_categories),
        required("performanceCueFollowMode", &T::performance_cue_follow_mode),
        required("networkDestinations", &T::network_destinations), required("timers", &T::timers));
  }
};

}  // namespace wrenfold::legacy
