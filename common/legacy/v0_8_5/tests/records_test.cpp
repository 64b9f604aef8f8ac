/*
 * Checks the V0_8_5 show document after the split of the window record into view settings and
 * show-wide settings. Tables of JSON texts and expected outcomes cover the key and array forms,
 * including leftovers of V0_8_3. Two stored documents then go through the reader function, and
 * selected fields are compared.
 */
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_8_5/records.hpp"
#include "common/legacy/v0_8_5/show_file_reader.hpp"

namespace wrenfold::legacy::v0_8_5_records_test {
namespace {

using read_check::expect_outcomes;
using namespace v0_8_5;

TEST(V0_8_5ShowFile, KeysAndArrayForm) {
  // The null cueCategories is what gets reported, although userSettings and settings are missing
  // as well.
  expect_outcomes<ShowFile>({
      {R"({"cues": [], "userSettings": ["pdf", 1, [1], [[]]], "settings": [1, 1, false, true, null, null]})", "ok"},
      {R"([[], [], ["pdf", 1, [1], [[]]]])", "invalid length 3, expected struct ShowFile with 4 elements"},
      {R"([[]])", "invalid length 2, expected struct ShowFile with 4 elements"},
      {R"({"cues": [], "cueCategories": null})", "invalid type: null, expected a sequence"},
      // A V0_8_3 document: its window is skipped, its two-field settings are too short.
      {R"({"cues": [], "window": null, "userSettings": ["pdf", 1, [1], [[]]], "settings": [1, 1]})",
       "invalid length 2, expected struct ShowFileSettings with 6 elements"},
      {R"({"cues": [], "window": null, "settings": [1, 1, false, true, null, null]})", "missing field `userSettings`"},
  });
}

TEST(V0_8_5Settings, SixFieldsWithTheOldDestination) {
  // The port fails in two ways: 65536 is an integer out of range, while 8006.5 is the wrong type.
  // The address is read as plain text, so "not an address" passes and the number 7 does not.
  expect_outcomes<ShowFileSettings>({
      {R"({"cueScale": 1, "cueDestinationScale": 1, "independantNumbersForCueCategories": false})",
       "missing field `scrollOnGoNextCue`"},
      {R"({"cueScale": 1, "cueDestinationScale": 1, "independantNumbersForCueCategories": false,
          "scrollOnGoNextCue": true})",
       "ok"},
      {R"([1, 1, false, true, null])", "invalid length 5, expected struct ShowFileSettings with 6 elements"},
      {R"([1, 1, false, true, "not an address", 65535])", "ok"},
      {R"([1, 1, false, true, null, 65536])", "invalid value: integer `65536`, expected u16"},
      {R"([1, 1, false, true, null, 8006.5])", "invalid type: floating point `8006.5`, expected u16"},
      {R"([1, 1, false, true, 7, null])", "invalid type: integer `7`, expected a string"},
  });
  // Variant names are matched with their case, so "table" is read and "Table" is unknown.
  expect_outcomes<UserSettings>({
      {R"(["table", 1, [1], [[]]])", "ok"},
      {R"(["Table", 1, [1], [[]]])", "unknown variant `Table`, expected `pdf` or `table`"},
      {R"(["pdf", 1, [1]])", "invalid length 3, expected struct UserSettings with 4 elements"},
  });
}

TEST(V0_8_5ShowFile, Fixtures) {
  auto full = deserialize_show_file_from_value_v0_8_5(read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx").at("showFile"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->cues.size(), 2u);
  EXPECT_EQ(full->cue_categories[0].settings, (CueCategorySettings{true, false, false}));
  EXPECT_EQ(full->user_settings.current_window, WindowType::table);
  // The table view has a zoom level of its own beside user_settings.zoom_level. The exact
  // comparison works because 0.75 has an exact binary form.
  EXPECT_EQ(full->user_settings.table_view_options.zoom_level, 0.75);
  EXPECT_EQ(full->settings.destination_port, std::uint16_t{9000});
  auto minimal =
      deserialize_show_file_from_value_v0_8_5(read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx").at("showFile"));
  ASSERT_TRUE(minimal) << minimal.error();
  // The member starts as false, so true here shows that the value came from the document.
  EXPECT_TRUE(minimal->settings.scroll_on_go_next_cue);
  EXPECT_FALSE(minimal->settings.destination_ip_address);
}

}  // namespace
}  // namespace wrenfold::legacy::v0_8_5_records_test
