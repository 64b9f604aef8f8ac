// How the V0_9_4 records are read. The timer-extension reader serves every later generation.
#pragma once

#include "common/legacy/v0_9_3/records.hpp"
#include "common/legacy/v0_9_4/types.hpp"

namespace wrenfold::legacy {

template <>
struct EnumNames<v0_9_4::TimerDirection> {
  static constexpr std::array<std::string_view, 2> names{"countUp", "countDown"};
};

// The strings follow the enumerator order and match case exactly: `alwaysFollow` reads, while
// `AlwaysFollow` is an unknown variant.
template <>
struct EnumNames<v0_9_4::PerformanceCueFollowMode> {
  static constexpr std::array<std::string_view, 4> names{"manualScrolling", "jumpWhenOffScreen", "pageByPage",
                                                         "alwaysFollow"};
};

template <class StartingAt>
struct Record<v0_9_4::TimerDefinitionOf<StartingAt>> {
  static constexpr std::string_view name = "TimerDefinition";
  static auto fields() {
    using T = v0_9_4::TimerDefinitionOf<StartingAt>;
    // Table order is also array order. The last three fields may be left out of an object or off
    // the end of an array, so `[1, "a", "c"]` reads with countUp, 0 and false; an explicit null
    // for one of them is still an error.
    return field_table(required("id", &T::id), required("name", &T::name), required("color", &T::color),
                       defaulted("direction", &T::direction), defaulted("startingAt", &T::starting_at),
                       defaulted("allowNegative", &T::allow_negative));
  }
};

template <>
struct Record<v0_9_4::ShowFileSettings> {
  static constexpr std::string_view name = "ShowFileSettings";
  static auto fields() {
    using T = v0_9_4::ShowFileSettings;
    // An optional field may be missing from an object but keeps its place in an array: `[1, 1,
    // false, "alwaysFollow", null, null]` has only six of the seven elements and fails.
    return field_table(
        required("cueScale", &T::cue_scale), required("cueDestinationScale", &T::cue_destination_scale),
        required("independantNumbersForCueCategories", &T::independant_numbers_for_cue_categories),
        required("performanceCueFollowMode", &T::performance_cue_follow_mode),
        optional("destinationIpAddress", &T::destination_ip_address),
        optional("destinationPort", &T::destination_port), required("timers", &T::timers));
  }
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_9_4_COMPILED_CODECS(X) X(v0_9_4::CueExtensionData) X(v0_9_4::CueState) \
  X(v0_9_4::ShowFile)
// The three types match the explicit instantiations in compiled_codecs.cpp, so the two lists have
// to change together.
WF_LEGACY_V0_9_4_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
