/*
 * Checks the cue categories of V0_9_2, whose settings hold five switches and may be missing
 * altogether. A table covers refused and accepted texts, a loop compares the ways to reach the
 * default settings, and two stored documents go through the reader function.
 */
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_9_2/records.hpp"
#include "common/legacy/v0_9_2/show_file_reader.hpp"

namespace wrenfold::legacy::v0_9_2_records_test {
namespace {

using read_check::expect_outcomes;
using namespace v0_9_2;

TEST(V0_9_2Categories, FiveSwitchSettings) {
  // The settings may be absent, but once given they need all five switches: three are refused
  // rather than topped up from the default, and null does not count as absent. The id is an
  // unsigned 32-bit number, so 4294967295 is its highest value.
  expect_outcomes<CueCategory>({
      {R"({"id": 4294967295, "fullName": "L", "shortHand": "L", "color": "c", "visible": true})", "ok"},
      {R"({"id": 1, "fullName": "L", "shortHand": "L", "color": "c", "visible": true,
          "settings": {"arrowsHidden": true, "hidePageLabel": false, "notesHidden": false}})",
       "missing field `pageLabelNumber`"},
      {R"([1, "L", "L", "c", true, [true, true, true, true]])",
       "invalid length 4, expected struct CueCategorySettings with 5 elements"},
      {R"([1, "L", "L", "c"])", "invalid length 4, expected struct CueCategory with 7 elements"},
      {R"([1, "L", "L", "c", true, [true, true, true, true, true], [], 0])",
       "invalid length 8, expected fewer elements in array"},
      {R"([1, "L", "L", "c", true, null])", "invalid type: null, expected struct CueCategorySettings"},
      {R"([1, "L", "L", "c", true, [true, true, true, true, true], [2]])", "invalid type: integer `2`, expected a string"},
      {R"([-1, "L", "L", "c", true])", "invalid value: integer `-1`, expected u32"},
      {R"([1.5, "L", "L", "c", true])", "invalid type: floating point `1.5`, expected u32"},
  });
  // The first two texts leave the settings out, by key and by a short array, and the third spells
  // out the same values. The expected {false, false, false, true, true} differs from an all-false
  // record, so a lost default would show.
  for (const char* text : {R"({"id": 1, "fullName": "L", "shortHand": "L", "color": "c", "visible": true})",
                           R"([1, "L", "L", "c", true])", R"([1, "L", "L", "c", true, {"arrowsHidden": false,
                             "hidePageLabel": false, "notesHidden": false, "pageLabelNumber": true,
                             "pageLabelCategory": true}])"}) {
    auto category = read_check::read<CueCategory>(text);
    ASSERT_TRUE(category) << text;
    EXPECT_EQ(category->settings, (CueCategorySettings{false, false, false, true, true}));
    EXPECT_TRUE(category->default_cue_extensions.empty());
  }
}

TEST(V0_9_2ShowFile, Fixtures) {
  auto full = deserialize_show_file_from_value_v0_9_2(read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx").at("showFile"));
  ASSERT_TRUE(full) << full.error();
  // The two page-label switches differ here, so binding them to each other's keys would fail the
  // test.
  EXPECT_EQ(full->cue_categories[0].settings, (CueCategorySettings{false, true, false, true, false}));
  EXPECT_EQ(full->cue_categories[1].settings, (CueCategorySettings{false, false, false, true, true}));
  auto minimal =
      deserialize_show_file_from_value_v0_9_2(read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx").at("showFile"));
  ASSERT_TRUE(minimal) << minimal.error();
  // The count is asserted first because indexing an empty vector is undefined behavior.
  ASSERT_EQ(minimal->cue_categories.size(), 1u);
  EXPECT_EQ(minimal->cue_categories[0].id, 7u);
}

}  // namespace
}  // namespace wrenfold::legacy::v0_9_2_records_test
