/*
 * Checks which JSON texts the V0_8_3 records accept and which error a refused text gives. The
 * tables pair a JSON text with its expected outcome, where ok stands for a successful read, and a
 * few values are then read back and compared. The last test sends the showFile part of two stored
 * documents through the reader function, so that the records are also tried together.
 */
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_8_3/records.hpp"
#include "common/legacy/v0_8_3/show_file_reader.hpp"

namespace wrenfold::legacy::v0_8_3_records_test {
namespace {

using read_check::expect_outcomes;
using namespace v0_8_3;

TEST(V0_8_3ShowFile, KeysAndArrayForm) {
  // The outer parentheses belong to the raw string, so R"(1)" is the JSON number 1. A missing
  // window key is accepted, while the array form needs null in its place.
  expect_outcomes<ShowFile>({
      {R"({"cues": []})", "missing field `settings`"},
      {R"({"cues": [], "window": null, "settings": [1, 1]})", "ok"},
      {R"({"cues": [], "settings": {"cueScale": 1, "cueDestinationScale": 2}})", "ok"},
      {R"([[], [], null, {"cueScale": 1.5, "cueDestinationScale": 1}])", "ok"},
      {R"([[], [], null])", "invalid length 3, expected struct ShowFile with 4 elements"},
      {R"([[]])", "invalid length 2, expected struct ShowFile with 4 elements"},
      {R"({"cues": [7], "settings": [1]})", "invalid type: integer `7`, expected struct CueState"},
      {R"(1)", "invalid type: integer `1`, expected struct ShowFile"},
  });
}

TEST(V0_8_3Cues, PagePointPositionAndFlagNotes) {
  // pageNumber is not a field of this cue and is skipped. Seven array elements are enough because
  // cueExtensions has a default, but a null in the eighth place is refused: the default replaces a
  // missing element, not a null.
  expect_outcomes<CueState>({
      {R"({"id": 1, "cueNumber": "1", "cueCategory": 1, "cuePosition": [10, 0.5, 1], "pageNumber": 3,
          "cueDescription": "d"})",
       "ok"},
      {R"({"id": 1, "cueNumber": "1", "cueCategory": 1, "cuePosition": 0.5, "cueDescription": "d"})",
       "invalid type: floating point `0.5`, expected struct PagePoint"},
      {R"([1, "1", 1, null, null, [1, 2, 3], "d"])", "ok"},
      {R"([1, "1", 1, null, null, [1, 2, 3]])", "invalid length 6, expected struct CueState with 8 elements"},
      {R"([1, "1", 1, null, null, [1, 2, 3], "d", null])", "invalid type: null, expected a map"},
      {R"([1, "1", 1, null, null, [1, 2, 3], "d", {}, 1])", "invalid length 9, expected fewer elements in array"},
  });
  // The single key of the object selects the kind of extension, so a second key is an error, and
  // the bare string "flag" fails for lack of data.
  expect_outcomes<CueExtensionData>({
      {R"({"flag": {"flagged": true, "note": "n"}})", "ok"},
      {R"({"flag": [true]})", "ok"},
      {R"({"flag": {}})", "missing field `flagged`"},
      {R"("flag")", "invalid type: unit variant, expected newtype variant"},
      {R"({"flag": [true], "osc": ["/a"]})", "invalid value: map, expected map with a single key"},
      {R"(3)", "invalid type: integer `3`, expected string or map"},
  });
  auto flag = read_check::read<CueExtensionData>(R"({"flag": {"flagged": true}})");
  ASSERT_TRUE(flag);
  // The inner parentheses keep the comma from splitting the macro arguments, as the preprocessor
  // does not group by braces.
  EXPECT_EQ(*flag, CueExtensionData{(FlagExtensionData{true, std::nullopt})});
}

TEST(V0_8_3Window, CueScaleMovedToTheSettings) {
  // The cueScale of 9 is skipped as an unknown key. The port is an unsigned 16-bit number, so
  // 65535 is the highest value accepted.
  expect_outcomes<WindowPersistentState>({
      {R"({"currentWindow": "pdf", "cueScale": 9, "zoomLevel": 2, "independantNumbersForCueCategories": true,
          "tableViewOptions": [1], "performanceLayout": [[]], "destinationPort": 65535})",
       "ok"},
      {R"(["pdf", null, 2, true, [1], [[]], null])", "invalid length 7, expected struct WindowPersistentState with 8 elements"},
      {R"(["pdf", null, 2, true, [1], [[]], null, -1])", "invalid value: integer `-1`, expected u16"},
  });
  expect_outcomes<ShowFileSettings>({
      {R"([1.5, 1])", "ok"},
      {R"([1.5])", "invalid length 1, expected struct ShowFileSettings with 2 elements"},
      {R"([1.5, 1, 0])", "invalid length 3, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct ShowFileSettings"},
  });
  auto settings = read_check::read<ShowFileSettings>(R"([1.5, 1])");
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings, (ShowFileSettings{1.5, 1.0}));
}

TEST(V0_8_3ShowFile, Fixtures) {
  auto full = deserialize_show_file_from_value_v0_8_3(read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx").at("showFile"));
  ASSERT_TRUE(full) << full.error();
  // An ASSERT ends the test here on a wrong count, before cues[2] is indexed.
  ASSERT_EQ(full->cues.size(), 3u);
  EXPECT_EQ(full->cues[0].cue_extensions.at("flag"),
            CueExtensionData{(FlagExtensionData{true, std::string("check with director")})});
  EXPECT_EQ(full->cues[2].cue_position, (PagePoint{12, 0.9f, 2}));
  ASSERT_TRUE(full->window);
  EXPECT_EQ(full->window->destination_port, std::uint16_t{53000});
  EXPECT_EQ(full->window->performance_layout.widgets[1].widget_type, WidgetType::pageButtonPair);
  EXPECT_EQ(full->settings, (ShowFileSettings{1.2, 0.8}));
  auto minimal =
      deserialize_show_file_from_value_v0_8_3(read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx").at("showFile"));
  ASSERT_TRUE(minimal) << minimal.error();
  // A document without a window or categories is no error: it gives an empty optional and an empty
  // list.
  EXPECT_FALSE(minimal->window);
  EXPECT_TRUE(minimal->cue_categories.empty());
}

}  // namespace
}  // namespace wrenfold::legacy::v0_8_3_records_test
