// How the V0_9_5 records are read: only the widget kinds are new.
#pragma once

#include "common/legacy/v0_9_4/records.hpp"
#include "common/legacy/v0_9_5/types.hpp"

namespace wrenfold::legacy {

template <>
struct TaggedUnion<v0_9_5::WidgetType> {
  static constexpr std::array<std::string_view, 13> names{
      "goButton",       "backButton",      "goButtonPair",         "stopwatch",      "digitalClock",
      "nextPageButton", "previousPageButton", "pageButtonPair",    "lastCompleteCue", "lastCompleteCuesList",
      "nextUpcomingCue", "nextUpcomingCuesList", "flaggedCuesList"};
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_9_5_COMPILED_CODECS(X) X(v0_9_5::PerformanceLayout) X(v0_9_5::ShowFile)
WF_LEGACY_V0_9_5_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
