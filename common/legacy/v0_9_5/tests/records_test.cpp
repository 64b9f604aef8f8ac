/*
 * Checks the five widget kinds that V0_9_5 adds, from a single kind through a layout up to whole
 * show documents. Tables of JSON text and expected outcome cover the accepted forms and the error
 * messages, which list all thirteen kind names. One test also reads the full fixture as a V0_9_4
 * document and expects it to fail on a kind unknown there.
 */
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_9_5/records.hpp"
#include "common/legacy/v0_9_5/show_file_reader.hpp"

namespace wrenfold::legacy::v0_9_5_records_test {
namespace {

using read_check::expect_outcomes;
using namespace v0_9_5;

// The names follow the order of the TaggedUnion table in records.hpp, so a change there has to be
// repeated here.
constexpr const char* kThirteen =
    "expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, `digitalClock`, `nextPageButton`, "
    "`previousPageButton`, `pageButtonPair`, `lastCompleteCue`, `lastCompleteCuesList`, `nextUpcomingCue`, "
    "`nextUpcomingCuesList`, `flaggedCuesList`";

TEST(V0_9_5Widgets, CueListKinds) {
  // These are named strings because the table below holds their c_str() pointers, which have to
  // stay valid during the call.
  const std::string without_list = std::string("unknown variant `lastCompleteCues`, ") + kThirteen;
  const std::string capital = std::string("unknown variant `LastCompleteCue`, ") + kThirteen;
  const std::string later = std::string("unknown variant `collaborationUsers`, ") + kThirteen;
  // A kind without data is written as a bare string or as a map with that one key and null; `{}`
  // does not replace the null. stopwatch carries data, so its bare name fails.
  expect_outcomes<WidgetType>({
      {R"("flaggedCuesList")", "ok"},
      {R"({"nextUpcomingCue": null})", "ok"},
      {R"({"nextUpcomingCue": {}})", "invalid type: map, expected unit"},
      {R"({"nextUpcomingCue": null, "goButton": null})", "invalid value: map, expected map with a single key"},
      {R"("lastCompleteCues")", without_list.c_str()},
      {R"("LastCompleteCue")", capital.c_str()},
      {R"("collaborationUsers")", later.c_str()},
      {R"("stopwatch")", "invalid type: unit variant, expected newtype variant"},
      {R"(1)", "invalid type: integer `1`, expected string or map"},
  });
  // A widget in array form needs all four elements, so leaving off the size gives length 3. Its
  // first element is an i32, and 0.5 is refused, not rounded.
  expect_outcomes<PerformanceLayout>({
      {R"({})", "missing field `widgets`"},
      {R"({"widgets": []})", "ok"},
      {R"({"widgets": null})", "invalid type: null, expected a sequence"},
      {R"({"widgets": [[1, "goButton", ["left", "top", 0, 0]]]})",
       "invalid length 3, expected struct WidgetInstance with 4 elements"},
      {R"({"widgets": [[0.5, "goButton", ["left", "top", 0, 0], [1, 1]]]})",
       "invalid type: floating point `0.5`, expected i32"},
  });
  auto kind = read_check::read<WidgetType>(R"({"stopwatch": {"timerId": 3}})");
  ASSERT_TRUE(kind);
  EXPECT_EQ(*kind, WidgetType{StopwatchData{3}});
}

TEST(V0_9_5Widgets, TheSameDocumentFailsUnderTheEarlierGeneration) {
  const auto file = read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx");
  EXPECT_TRUE(deserialize_show_file_from_value_v0_9_5(file.at("showFile")));
  // widgets[2] is the first widget in the fixture whose kind V0_9_4 lacks, so the error names
  // flaggedCuesList and lists only the eight earlier kinds.
  auto earlier = read_value<v0_9_4::ShowFile>(file.at("showFile"));
  ASSERT_FALSE(earlier);
  EXPECT_EQ(earlier.error(),
            "unknown variant `flaggedCuesList`, expected one of `goButton`, `backButton`, `goButtonPair`, "
            "`stopwatch`, `digitalClock`, `nextPageButton`, `previousPageButton`, `pageButtonPair`");
}

TEST(V0_9_5ShowFile, Fixtures) {
  auto full = deserialize_show_file_from_value_v0_9_5(read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx").at("showFile"));
  ASSERT_TRUE(full) << full.error();
  const auto& widgets = full->user_settings.performance_layout.widgets;
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(widgets.size(), 5u);
  EXPECT_EQ(widgets[2].widget_type, WidgetType{FlaggedCuesList{}});
  EXPECT_EQ(widgets[3].widget_type, WidgetType{NextUpcomingCue{}});
  EXPECT_EQ(widgets[4].widget_type, WidgetType{LastCompleteCuesList{}});
  auto minimal =
      deserialize_show_file_from_value_v0_9_5(read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx").at("showFile"));
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(minimal->user_settings.performance_layout.widgets[0].widget_type, WidgetType{NextUpcomingCuesList{}});
}

}  // namespace
}  // namespace wrenfold::legacy::v0_9_5_records_test
