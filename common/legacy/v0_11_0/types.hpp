// Schema V0_11_0: the timer-list widget, and per-category visibility in place of the list of
// visible categories.
#pragma once

#include "common/legacy/v0_10_2/types.hpp"

namespace wrenfold::legacy::v0_11_0 {

using v0_10_0::BackButton;
using v0_10_0::CollaborationUsers;
using v0_10_0::DigitalClock;
using v0_10_0::FlaggedCuesList;
using v0_10_0::GoButton;
using v0_10_0::GoButtonPair;
using v0_10_0::LastCompleteCue;
using v0_10_0::LastCompleteCuesList;
using v0_10_0::NextPageButton;
using v0_10_0::NextUpcomingCue;
using v0_10_0::NextUpcomingCuesList;
using v0_10_0::PageButtonPair;
using v0_10_0::PreviousPageButton;
using v0_10_0::StopwatchData;

struct TimerList : UnitVariant {};

struct WidgetType {
  std::variant<GoButton, BackButton, GoButtonPair, StopwatchData, DigitalClock, NextPageButton, PreviousPageButton,
               PageButtonPair, LastCompleteCue, LastCompleteCuesList, NextUpcomingCue, NextUpcomingCuesList,
               FlaggedCuesList, CollaborationUsers, TimerList>
      value;
  bool operator==(const WidgetType&) const = default;
};

using WidgetInstance = v0_7_1::WidgetInstanceOf<WidgetType>;
using PerformanceLayout = v0_7_1::PerformanceLayoutOf<WidgetInstance>;

enum class CueCategoryVisibility { visible, hidden, skipped };

// The two widgets a user without a performance layout gets.
std::vector<WidgetInstance> default_widgets_v0_12();

}  // namespace wrenfold::legacy::v0_11_0
