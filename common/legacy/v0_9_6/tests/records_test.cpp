/*
 * Pins down how the V0_9_6 readers treat the widgets window, the list of network destinations, the
 * second page point and the OSC destination. Tables pair a JSON text with `ok` or the exact error
 * message, and single reads then compare values that `ok` leaves open, such as defaults. Array
 * cases matter because elements are matched to fields by position, so a field in the middle moves
 * those after it. The final test takes the show documents of both fixture files through the entry
 * reader.
 */
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_9_6/records.hpp"
#include "common/legacy/v0_9_6/show_file_reader.hpp"

namespace wrenfold::legacy::v0_9_6_records_test {
namespace {

using read_check::expect_outcomes;
using namespace v0_9_6;

TEST(V0_9_6UserSettings, WidgetsWindow) {
  // The sixth element, the window state, may be null, while the fifth, the layout, may not. The
  // last case puts an object inside an array, so the two forms can be mixed between levels.
  expect_outcomes<UserSettings>({
      {R"({"currentWindow": "pdf", "zoomLevel": 1, "tableViewOptions": [1], "performanceLayout": [[]]})", "ok"},
      {R"(["pdf", 1, [1], [[]]])", "ok"},
      {R"(["pdf", 1, [1]])", "invalid length 3, expected struct UserSettings with 6 elements"},
      {R"(["pdf", 1, [1], [[]], [[]], null])", "ok"},
      {R"(["pdf", 1, [1], [[]], null])", "invalid type: null, expected struct PerformanceLayout"},
      {R"(["pdf", 1, [1], [[]], [[]], [-100, 0, 10, 10]])", "ok"},
      {R"(["pdf", 1, [1], [[]], [[]], [0, 0, -1, 10]])", "invalid value: integer `-1`, expected u32"},
      {R"(["pdf", 1, [1], [[]], [[]], {"x": 0, "y": 0, "width": 1}])", "missing field `height`"},
  });
  auto four = read_check::read<UserSettings>(R"(["pdf", 1, [1], [[]]])");
  ASSERT_TRUE(four);
  // With only four elements, the layout comes out empty and the state absent.
  EXPECT_TRUE(four->widgets_window_layout.widgets.empty());
  EXPECT_FALSE(four->widgets_window_state);
}

TEST(V0_9_6Settings, NetworkDestinations) {
  // The keys destinationIpAddress and destinationPort do not make up for the missing list. In the
  // seven-element array, the null in fifth place is reported, not the surplus length.
  expect_outcomes<ShowFileSettings>({
      {R"({"cueScale": 1, "cueDestinationScale": 1, "independantNumbersForCueCategories": false,
          "performanceCueFollowMode": "pageByPage", "destinationIpAddress": "1.2.3.4", "destinationPort": 1,
          "timers": []})",
       "missing field `networkDestinations`"},
      {R"([1, 1, false, "pageByPage", null, []])", "invalid type: null, expected a sequence"},
      {R"([1, 1, false, "pageByPage", null, null, []])", "invalid type: null, expected a sequence"},
      {R"([1, 1, false, "pageByPage", [], []])", "ok"},
  });
  // 70000 is above the u16 limit of 65535. The three-element array fails because port has to keep
  // its place there, though an object may omit it.
  expect_outcomes<NetworkDestination>({
      {R"({"id": 1})", "ok"},
      {R"([1, "a", null])", "invalid length 3, expected struct NetworkDestination with 4 elements"},
      {R"([1, "a", null, 70000])", "invalid value: integer `70000`, expected u16"},
  });
  // The id alone is enough: the name comes from the default, and address and port stay empty.
  auto unnamed = read_check::read<NetworkDestination>(R"({"id": 1})");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(*unnamed, (NetworkDestination{1, "Device 1", std::nullopt, std::nullopt}));
}

TEST(V0_9_6Cues, SecondPagePointAndOscDestination) {
  // 2147483647 is the largest i32, so the next number fails. -1 passes, as the record checks the
  // type and range of the id and nothing more.
  expect_outcomes<OscExtensionData>({
      {R"({"sendString": "/a"})", "ok"},
      {R"({"sendString": "/a", "networkDestinationId": -1})", "ok"},
      {R"({"sendString": "/a", "networkDestinationId": 2147483647})", "ok"},
      {R"({"sendString": "/a", "networkDestinationId": 2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"sendString": "/a", "networkDestinationId": 1.5})", "invalid type: floating point `1.5`, expected i32"},
      {R"(["/a", 1, 2])", "invalid length 3, expected fewer elements in array"},
  });
  // osc carries data, so its bare name fails, and a map with two keys is refused because a value
  // holds one kind.
  expect_outcomes<CueExtensionData>({
      {R"("osc")", "invalid type: unit variant, expected newtype variant"},
      {R"({"osc": ["/a"], "flag": [true]})", "invalid value: map, expected map with a single key"},
  });
  // The second case has one null too few, so the cue position lands on pagePosition2 and `"d"` on
  // cuePosition. cueExtensions may be left off the end but may not be null.
  expect_outcomes<CueState>({
      {R"([1, "1", 1, null, null, null, [1, 2, 3], "d"])", "ok"},
      {R"([1, "1", 1, null, null, [1, 2, 3], "d", {}])", "invalid type: string \"d\", expected struct PagePoint"},
      {R"([1, "1", 1, null, null, null, [1, 2, 3], "d", null])", "invalid type: null, expected a map"},
  });
  auto osc = read_check::read<CueExtensionData>(R"({"osc": {"sendString": "/go", "networkDestinationId": 2}})");
  ASSERT_TRUE(osc);
  EXPECT_EQ(*osc, CueExtensionData{(OscExtensionData{"/go", 2})});
}

// The array form of the OSC extension: the text, then an optional numeric destination; a bad
// element is reported before a surplus one.
TEST(V0_9_6Cues, OscExtensionArrayForm) {
  // 3.0 is refused although it is a whole number, because it is written as floating point. The
  // empty array fails for want of the text; its message counts both elements even though one is
  // enough.
  expect_outcomes<OscExtensionData>({
      {R"(["ping"])", "ok"},
      {R"(["ping", null])", "ok"},
      {R"(["ping", 3])", "ok"},
      {R"(["ping", -2147483648])", "ok"},
      {R"(["ping", 2147483648])", "invalid value: integer `2147483648`, expected i32"},
      {R"(["ping", 3.0])", "invalid type: floating point `3.0`, expected i32"},
      {R"(["ping", "3"])", "invalid type: string \"3\", expected i32"},
      {R"(["ping", true])", "invalid type: boolean `true`, expected i32"},
      {R"([])", "invalid length 0, expected struct OscExtensionData with 2 elements"},
      {R"(["ping", 3, 4])", "invalid length 3, expected fewer elements in array"},
      {R"([5, 3, 4])", "invalid type: integer `5`, expected a string"},
      {R"([null])", "invalid type: null, expected a string"},
      {R"(["ping", 3.5, 4])", "invalid type: floating point `3.5`, expected i32"},
      {R"("ping")", "invalid type: string \"ping\", expected struct OscExtensionData"},
  });
  // A missing element and a null both give an empty destination, so the result does not tell them
  // apart.
  EXPECT_EQ(*read_check::read<OscExtensionData>(R"(["ping"])"), (OscExtensionData{"ping", std::nullopt}));
  EXPECT_EQ(*read_check::read<OscExtensionData>(R"(["ping", null])"), (OscExtensionData{"ping", std::nullopt}));
  EXPECT_EQ(*read_check::read<OscExtensionData>(R"(["ping", 3])"), (OscExtensionData{"ping", 3}));
}

TEST(V0_9_6ShowFile, Fixtures) {
  auto full = deserialize_show_file_from_value_v0_9_6(read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx").at("showFile"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->cues[0].page_position2, (PagePoint{220, 310, 1}));
  // The map key `osc2` need not equal the kind name `osc`; the kind comes from the value stored
  // under the key.
  EXPECT_EQ(full->cues[0].cue_extensions.at("osc2"), CueExtensionData{(OscExtensionData{"/qlab/go", std::nullopt})});
  EXPECT_EQ(full->settings.network_destinations[0],
            (NetworkDestination{1, "Device 1", std::string("192.168.1.30"), std::uint16_t{8000}}));
  // An empty optional never equals a plain value, so this also checks that the state is present.
  EXPECT_EQ(full->user_settings.widgets_window_state, (WidgetsWindowState{-100, 40, 800, 600}));
  EXPECT_EQ(full->settings.timers[1].starting_at, 3600000u);
  auto minimal =
      deserialize_show_file_from_value_v0_9_6(read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx").at("showFile"));
  ASSERT_TRUE(minimal) << minimal.error();
  // The list is a required field, so the minimal file holds an empty list, not a missing one.
  EXPECT_TRUE(minimal->settings.network_destinations.empty());
}

}  // namespace
}  // namespace wrenfold::legacy::v0_9_6_records_test
