// How the V0_11_0 records are read and written.
#pragma once

#include "common/legacy/v0_10_2/records.hpp"
#include "common/legacy/v0_11_0/types.hpp"

namespace wrenfold::legacy {

template <>
struct TaggedUnion<v0_11_0::WidgetType> {
  static constexpr std::array<std::string_view, 15> names{
      "goButton",        "backButton",           "goButtonPair",    "stopwatch",
      "digitalClock",    "nextPageButton",       "previousPageButton", "pageButtonPair",
      "lastCompleteCue", "lastCompleteCuesList", "nextUpcomingCue", "nextUpcomingCuesList",
      "flaggedCuesList", "collaborationUsers",   "timerList"};
};

template <>
struct EnumNames<v0_11_0::CueCategoryVisibility> {
  static constexpr std::array<std::string_view, 3> names{"visible", "hidden", "skipped"};
};

}  // namespace wrenfold::legacy
