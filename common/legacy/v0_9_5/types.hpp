// The show document of schema V0_9_5: five widget kinds for the performance view (the last
// completed cue or cues, the next upcoming cue or cues, the flagged cues).
#pragma once

#include "common/legacy/v0_9_4/types.hpp"

namespace wrenfold::legacy::v0_9_5 {

using v0_9_3::BackButton;
using v0_9_3::DigitalClock;
using v0_9_3::GoButton;
using v0_9_3::GoButtonPair;
using v0_9_3::NextPageButton;
using v0_9_3::PageButtonPair;
using v0_9_3::PreviousPageButton;
using v0_9_3::StopwatchData;
using v0_9_4::CueCategory;
using v0_9_4::CueState;
using v0_9_4::ShowFileSettings;

struct LastCompleteCue : UnitVariant {};
struct LastCompleteCuesList : UnitVariant {};
struct NextUpcomingCue : UnitVariant {};
struct NextUpcomingCuesList : UnitVariant {};
struct FlaggedCuesList : UnitVariant {};

struct WidgetType {
  std::variant<GoButton, BackButton, GoButtonPair, StopwatchData, DigitalClock, NextPageButton, PreviousPageButton,
               PageButtonPair, LastCompleteCue, LastCompleteCuesList, NextUpcomingCue, NextUpcomingCuesList,
               FlaggedCuesList>
      value;
  bool operator==(const WidgetType&) const = default;
};

using WidgetInstance = v0_7_1::WidgetInstanceOf<WidgetType>;
using PerformanceLayout = v0_7_1::PerformanceLayoutOf<WidgetInstance>;
using UserSettings = v0_8_5::UserSettingsOf<PerformanceLayout>;
using ShowFile = v0_8_5::ShowFileOf<CueState, CueCategory, UserSettings, ShowFileSettings>;

}  // namespace wrenfold::legacy::v0_9_5
