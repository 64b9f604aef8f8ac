/*
 * Checks the functions that turn single show records into boost::json values, from two sides. One
 * test renders each value as compact text and compares it whole, which fixes key names, key order
 * and explicit nulls. The other looks at the stored number kind, which the text of an integer does
 * not reveal.
 */
#include "common/show/record_values.hpp"

#include <gtest/gtest.h>

#include "common/json/json_writer.hpp"

namespace wrenfold::record_values_test {
namespace {

// Parsed during static initialization and dereferenced at once, so the text must be a well-formed
// UUID.
const Uuid kTimer = *Uuid::parse("00000000-0000-4000-8000-000000000001");
const Uuid kDest = *Uuid::parse("00000000-0000-4000-8000-000000000002");

TEST(RecordValuesTest, EachWriterGivesItsRecordsValue) {
  const PagePoint point{0.1f, 2, 3};
  // x is a float: 0.1f widened to double prints as 0.10000000149011612, and the whole number 2
  // keeps its fraction as 2.0. page is an integer and prints as 3.
  const std::string point_text = R"({"x":0.10000000149011612,"y":2.0,"page":3})";
  struct Case {
    boost::json::value value;
    std::string text;
  };
  // A cue extension is wrapped in an object whose one key names the alternative, such as clock or
  // flag. A cue destination has no such wrapper and is told apart by its members, and an empty
  // optional becomes null.
  const Case cases[] = {
      {page_point_to_value(point), point_text},
      {cue_destination_to_value(std::nullopt), "null"},
      {cue_destination_to_value(CueDestination{PagePositionDestination{point, std::nullopt}}),
       R"({"pagePosition":)" + point_text + R"(,"highlightPosition":null})"},
      {cue_destination_to_value(CueDestination{CueIdDestination{kTimer}}),
       R"({"cueId":"00000000-0000-4000-8000-000000000001"})"},
      {cue_category_settings_to_value(CueCategorySettings{}),
       R"({"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,"pageLabelCategory":true})"},
      {flag_extension_to_value(FlagExtensionData{true, std::nullopt}), R"({"flagged":true,"note":null})"},
      {timer_extension_to_value(TimerExtensionData{TimerCommand::reset, -5, kTimer}),
       R"({"command":"reset","displayTime":-5,"timerId":"00000000-0000-4000-8000-000000000001"})"},
      {osc_extension_to_value(OscExtensionData{"/go \"1\"", kDest}),
       R"({"sendString":"/go \"1\"","networkDestinationId":"00000000-0000-4000-8000-000000000002"})"},
      {osc_extension_to_value(OscExtensionData{"", std::nullopt}), R"({"sendString":"","networkDestinationId":null})"},
      {clock_extension_to_value(ClockExtensionData{}), R"({"displayTime":null})"},
      {cue_extension_to_value(CueExtensionData{ClockExtensionData{5}}), R"({"clock":{"displayTime":5}})"},
      {cue_extension_to_value(CueExtensionData{FlagExtensionData{false, "n"}}), R"({"flag":{"flagged":false,"note":"n"}})"},
      {stopwatch_data_to_value(StopwatchData{kTimer}), R"({"timerId":"00000000-0000-4000-8000-000000000001"})"},
      {timer_command_to_value(TimerCommand::record), R"("record")"},
      {warning_type_to_value(WarningType::incompatibleLinkedCueExtensions), R"("incompatibleLinkedCueExtensions")"},
      {cue_category_visibility_to_value(CueCategoryVisibility::visible), R"("visible")"},
      {cue_category_visibility_to_value(CueCategoryVisibility::hidden), R"("hidden")"},
      {cue_category_visibility_to_value(CueCategoryVisibility::skipped), R"("skipped")"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::to_compact_text(c.value), c.text);
}

TEST(RecordValuesTest, NumberKinds) {
  const auto point = page_point_to_value(PagePoint{1, 2, 3});
  EXPECT_TRUE(point.at("x").is_double());
  EXPECT_TRUE(point.at("page").is_uint64());
  // The sign picks the kind: -5 is stored as int64 and 5 as uint64, though both come from the same
  // member.
  EXPECT_TRUE(clock_extension_to_value(ClockExtensionData{-5}).at("displayTime").is_int64());
  EXPECT_TRUE(clock_extension_to_value(ClockExtensionData{5}).at("displayTime").is_uint64());
  // Zero counts as non-negative, so it is unsigned too. An absent time is null rather than 0.
  EXPECT_TRUE(timer_extension_to_value(TimerExtensionData{TimerCommand::start, 0, {}}).at("displayTime").is_uint64());
  EXPECT_TRUE(timer_extension_to_value(TimerExtensionData{}).at("displayTime").is_null());
}

}  // namespace
}  // namespace wrenfold::record_values_test
