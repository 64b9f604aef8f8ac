// Widget layouts of the performance view and of the widgets window.
//
// WidgetType is a string for kinds without data ("goButton") and a one-key object for the two
// kinds with data: {"stopwatch":{"timerId":…}}, {"oscLog":{"mode":"incoming"}}.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/json/fwd.hpp>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold {

enum class HorizontalAnchor : std::uint8_t { left, right };
enum class VerticalAnchor : std::uint8_t { top, bottom };
enum class OscLogMode : std::uint8_t { incoming, outgoing };

struct WidgetPosition {
  HorizontalAnchor horizontalAnchor = HorizontalAnchor::left;
  VerticalAnchor verticalAnchor = VerticalAnchor::top;
  float x = 0;
  float y = 0;
  friend bool operator==(const WidgetPosition&, const WidgetPosition&) = default;
};

struct WidgetSize {
  float width = 0;
  float height = 0;
  friend bool operator==(const WidgetSize&, const WidgetSize&) = default;
};

struct StopwatchData {
  Uuid timerId;
  friend bool operator==(const StopwatchData&, const StopwatchData&) = default;
};

struct OscLogData {
  OscLogMode mode = OscLogMode::incoming;
  friend bool operator==(const OscLogData&, const OscLogData&) = default;
};

// The sixteen widget kinds, in declaration order; stopwatch and oscLog carry data.
enum class WidgetKind : std::uint8_t {
  goButton, backButton, goButtonPair, stopwatch, digitalClock, nextPageButton, previousPageButton,
  pageButtonPair, lastCompleteCue, lastCompleteCuesList, nextUpcomingCue, nextUpcomingCuesList,
  flaggedCuesList, collaborationUsers, timerList, oscLog,
};

struct WidgetType {
  WidgetKind kind = WidgetKind::goButton;
  StopwatchData stopwatch;  // meaningful for WidgetKind::stopwatch only
  OscLogData oscLog;        // meaningful for WidgetKind::oscLog only
  friend bool operator==(const WidgetType&, const WidgetType&) = default;
};

struct WidgetInstance {
  std::string id;
  WidgetType widgetType;
  WidgetPosition position;
  WidgetSize size;
  friend bool operator==(const WidgetInstance&, const WidgetInstance&) = default;
};

struct PerformanceLayout {
  std::vector<WidgetInstance> widgets;  // stacking order: later above earlier
  friend bool operator==(const PerformanceLayout&, const PerformanceLayout&) = default;
};

WF_JSON_DECLARE(HorizontalAnchor)
WF_JSON_DECLARE(VerticalAnchor)
WF_JSON_DECLARE(OscLogMode)
WF_JSON_DECLARE(WidgetPosition)
WF_JSON_DECLARE(WidgetSize)
WF_JSON_DECLARE(StopwatchData)
WF_JSON_DECLARE(OscLogData)
WF_JSON_DECLARE(WidgetType)
WF_JSON_DECLARE(WidgetInstance)
WF_JSON_DECLARE(PerformanceLayout)

// The go-button pair (…0201) and the stopwatch of the default timer (…0202).
std::vector<WidgetInstance> get_default_widgets();
PerformanceLayout default_performance_layout();

// Reads `value` as a widget and throws the record away: nothing, or
// "{kind} with id {id} is invalid: {error}" (kind "Widget" in the show-state transforms).
base::Result<void, std::string> validate_widget_value(const boost::json::value& value, std::string_view kind,
                                                      std::string_view id);

}  // namespace wrenfold
