/*
 * Checks what V0_9_3 adds: a required list of timers in the settings, a timer id on timer
 * extensions, and stopwatch widgets that carry data. Tables pair JSON texts with ok or the exact
 * error text, and several values are read back to confirm what the defaults and the two notations
 * give. Two stored documents then pass through the reader function.
 */
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_9_3/records.hpp"
#include "common/legacy/v0_9_3/show_file_reader.hpp"

namespace wrenfold::legacy::v0_9_3_records_test {
namespace {

using read_check::expect_outcomes;
using namespace v0_9_3;

TEST(V0_9_3Settings, TimersAreRequired) {
  // Missing destination keys are accepted, a missing timers key is not. The seventh array element
  // must be a list, so null in that place is a type error rather than an empty list.
  expect_outcomes<ShowFileSettings>({
      {R"({"cueScale": 1, "cueDestinationScale": 1, "independantNumbersForCueCategories": false,
          "scrollOnGoNextCue": true, "destinationIpAddress": null, "destinationPort": 65535})",
       "missing field `timers`"},
      {R"({"cueScale": 1, "cueDestinationScale": 1, "independantNumbersForCueCategories": false,
          "scrollOnGoNextCue": true, "timers": []})",
       "ok"},
      {R"([1, 1, false, true, null, null])", "invalid length 6, expected struct ShowFileSettings with 7 elements"},
      {R"([1, 1, false, true, null, null, null])", "invalid type: null, expected a sequence"},
  });
  // An id of 0 and an empty color are both accepted; the color is read as a plain string.
  expect_outcomes<TimerDefinition>({
      {R"({"id": 0, "name": "Show", "color": ""})", "ok"},
      {R"({"id": -1, "name": "Show", "color": ""})", "invalid value: integer `-1`, expected u32"},
      {R"({"id": 1, "name": 5, "color": ""})", "invalid type: integer `5`, expected a string"},
      {R"([1, "a"])", "invalid length 2, expected struct TimerDefinition with 3 elements"},
  });
}

TEST(V0_9_3Cues, TimerExtensionsNameTheirTimer) {
  expect_outcomes<CueExtensionData>({
      {R"({"timer": {"command": "start"}})", "ok"},
      {R"({"timer": ["start", null]})", "ok"},
      {R"({"timer": ["start"]})", "invalid length 1, expected struct TimerExtensionData with 3 elements"},
      {R"("timer")", "invalid type: unit variant, expected newtype variant"},
  });
  auto timer = read_check::read<CueExtensionData>(R"({"timer": ["start", null]})");
  ASSERT_TRUE(timer);
  // The array ends after displayTime, so the expected timer id 0 comes from the default.
  EXPECT_EQ(*timer, CueExtensionData{(TimerExtensionData{TimerCommand::start, std::nullopt, 0})});
}

TEST(V0_9_3Widgets, StopwatchCarriesItsTimer) {
  // A kind without data is written as a bare string or as a key with null, but not with an empty
  // object. The stopwatch needs data, so both the bare string and null fail, with different
  // errors.
  expect_outcomes<WidgetType>({
      {R"("digitalClock")", "ok"},
      {R"({"goButton": null})", "ok"},
      {R"({"goButton": {}})", "invalid type: map, expected unit"},
      {R"("stopwatch")", "invalid type: unit variant, expected newtype variant"},
      {R"({"stopwatch": null})", "invalid type: null, expected struct StopwatchData"},
      {R"(4)", "invalid type: integer `4`, expected string or map"},
      {R"("flaggedCuesList")",
       "unknown variant `flaggedCuesList`, expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, "
       "`digitalClock`, `nextPageButton`, `previousPageButton`, `pageButtonPair`"},
  });
  // The stopwatch data can be written by key or by position, and both must give the same widget
  // type.
  for (const char* text : {R"({"stopwatch": {"timerId": 2}})", R"({"stopwatch": [2]})"}) {
    auto kind = read_check::read<WidgetType>(text);
    ASSERT_TRUE(kind) << text;
    EXPECT_EQ(*kind, WidgetType{StopwatchData{2}});
  }
  // The widget id may be negative, and the kind stands as a bare string inside the array form of
  // the widget.
  expect_outcomes<WidgetInstance>({
      {R"([-1, "goButton", ["left", "top", 0, 0], [1, 1]])", "ok"},
  });
}

TEST(V0_9_3ShowFile, Fixtures) {
  auto full = deserialize_show_file_from_value_v0_9_3(read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx").at("showFile"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->cues[0].cue_extensions.at("timer"),
            CueExtensionData{(TimerExtensionData{TimerCommand::start, 30u, 2})});
  // The count is asserted before the widgets are indexed; a failed EXPECT would let the test run
  // on into them.
  ASSERT_EQ(full->user_settings.performance_layout.widgets.size(), 3u);
  EXPECT_EQ(full->user_settings.performance_layout.widgets[0].widget_type, WidgetType{StopwatchData{2}});
  EXPECT_EQ(full->user_settings.performance_layout.widgets[1].widget_type, WidgetType{DigitalClock{}});
  ASSERT_EQ(full->settings.timers.size(), 2u);
  // The timer with id 2 is at index 1, so ids are not positions in this list.
  EXPECT_EQ(full->settings.timers[1], (TimerDefinition{2, "Interval", ""}));
  EXPECT_FALSE(full->settings.destination_port);
  auto minimal =
      deserialize_show_file_from_value_v0_9_3(read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx").at("showFile"));
  ASSERT_TRUE(minimal) << minimal.error();
  // An empty list is a valid outcome here, although the timers field itself is required.
  EXPECT_TRUE(minimal->settings.timers.empty());
}

}  // namespace
}  // namespace wrenfold::legacy::v0_9_3_records_test
