/*
 * Pins how the V0_10_0 records read: which members may be absent, what fills them, and the exact
 * error text for bad input. Tables of input and outcome cover acceptance and messages, and
 * separate reads look at the values that defaults produce. Fixture files of both versions then go
 * through the public entry reader, and a document of the generation before shows what becomes of
 * its settings. The tables lean on the positional form, where the reported length tells which
 * element was found missing.
 */
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_10_0/records.hpp"
#include "common/legacy/v0_10_0/show_file_reader.hpp"

namespace wrenfold::legacy::v0_10_0_records_test {
namespace {

using read_check::expect_outcomes;
using namespace v0_10_0;

// Valid show settings in positional form, for tests that are about the other members.
constexpr const char* kSettings = R"([1, 1, false, "alwaysFollow", [], []])";

TEST(V0_10_0ShowFile, PerUserSettings) {
  // `[[]]` supplies `cues` and fails at place 4, `settings`, because places 1 to 3 have defaults.
  // The user map refuses both an array and null: being optional as a key does not make null a
  // valid value.
  expect_outcomes<ShowFile>({
      {R"({"cues": [], "settings": [1, 1, false, "alwaysFollow", [], []]})", "ok"},
      {R"({"settings": [1, 1, false, "alwaysFollow", [], []]})", "missing field `cues`"},
      {R"({"cues": []})", "missing field `settings`"},
      {R"([[]])", "invalid length 4, expected struct ShowFile with 5 elements"},
      {R"([])", "invalid length 0, expected struct ShowFile with 5 elements"},
      {R"({"cues": [], "userSettingsByUsername": [], "settings": [1, 1, false, "alwaysFollow", [], []]})",
       "invalid type: sequence, expected a map"},
      {R"({"cues": [], "userSettingsByUsername": null, "settings": [1, 1, false, "alwaysFollow", [], []]})",
       "invalid type: null, expected a map"},
      {R"({"cues": [], "defaultUsername": 1, "settings": [1, 1, false, "alwaysFollow", [], []]})",
       "invalid type: integer `1`, expected a string"},
  });
  // `userSettings` is not a key of this generation, so it is skipped and the user map counts as
  // absent.
  auto bare = read_check::read<ShowFile>(std::string(R"({"cues": [], "userSettings": {}, "settings": )") + kSettings + "}");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->default_username);
  EXPECT_EQ(bare->user_settings_by_username, default_user_settings_by_username_v0_10_0());
  // The comparison above uses the same function the reader calls, so it would not notice a change
  // in that function. The checks from here on spell the values out.
  const auto& user = bare->user_settings_by_username.at("__default__");
  EXPECT_EQ(user.visible_cue_category_ids, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  ASSERT_EQ(user.performance_layout.widgets.size(), 2u);
  EXPECT_EQ(user.performance_layout.widgets[0],
            (WidgetInstance{1, WidgetType{GoButtonPair{}}, {HorizontalAnchor::right, VerticalAnchor::bottom, 330, 280},
                            {300, 200}}));
  EXPECT_EQ(user.performance_layout.widgets[1].widget_type, WidgetType{StopwatchData{0}});
  EXPECT_EQ(user.show_view_mode, ShowViewMode::editMode);

  // An empty map in the file is a value like any other and does not bring the default user.
  auto empty = read_check::read<ShowFile>(std::string(R"({"cues": [], "userSettingsByUsername": {}, "settings": )") +
                                          kSettings + "}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->user_settings_by_username.empty());
}

TEST(V0_10_0UserSettings, DefaultsAndIdentifiers) {
  // Place 6 holds the category ids and place 7 the view mode. Ids are unsigned 32-bit: 4294967296
  // is one above the largest, 4294967295, and is refused as a value, whereas 1.5 is refused as a
  // type. The null in place 5 is fine, since the window state may be none. A view mode may also be
  // an object with its name as key and null as value.
  expect_outcomes<UserSettings>({
      {R"(["pdf", 1, [1], [[]]])", "ok"},
      {R"(["pdf", 1, [1]])", "invalid length 3, expected struct UserSettings with 8 elements"},
      {R"(["pdf", 1, [1], [[]], [[]], null, [], "editMode", 0])", "invalid length 9, expected fewer elements in array"},
      {R"({"tableViewOptions": [1], "performanceLayout": [[]]})", "missing field `currentWindow`"},
      {R"(["pdf", 1, [1], [[]], [[]], null, [-1]])", "invalid value: integer `-1`, expected u32"},
      {R"(["pdf", 1, [1], [[]], [[]], null, [1.5]])", "invalid type: floating point `1.5`, expected u32"},
      {R"(["pdf", 1, [1], [[]], [[]], null, [4294967296]])", "invalid value: integer `4294967296`, expected u32"},
      {R"(["pdf", 1, [1], [[]], [[]], null, null])", "invalid type: null, expected a sequence"},
      {R"(["pdf", 1, [1], [[]], [[]], null, [99], "customizeViewMode"])", "ok"},
      {R"(["pdf", 1, [1], [[]], [[]], null, [], {"performanceMode": null}])", "ok"},
      {R"(["pdf", 1, [1], [[]], [[]], null, [], "EditMode"])",
       "unknown variant `EditMode`, expected one of `editMode`, `performanceMode`, `customizeViewMode`"},
  });
  // Four elements are the fewest that read, which leaves the last four members to their defaults.
  // The id list is then empty: the ids 1 to 4 belong to the built-in default user, not to a user
  // entry that leaves the list out.
  auto four = read_check::read<UserSettings>(R"(["table", 2, [1], [[]]])");
  ASSERT_TRUE(four);
  EXPECT_EQ(four->show_view_mode, ShowViewMode::editMode);
  EXPECT_TRUE(four->visible_cue_category_ids.empty());
  EXPECT_FALSE(four->widgets_window_state);
}

TEST(V0_10_0Widgets, CollaborationUsers) {
  // A widget without data is written as its bare name. `stopwatch` carries data, so its name alone
  // is refused, and so is null in place of the data.
  expect_outcomes<WidgetType>({
      {R"("collaborationUsers")", "ok"},
      {R"("stopwatch")", "invalid type: unit variant, expected newtype variant"},
      {R"({"stopwatch": null})", "invalid type: null, expected struct StopwatchData"},
      {R"({})", "invalid value: map, expected map with a single key"},
  });
  // The widgets of V0_9_5 must go on refusing the new name, and their message lists the thirteen
  // names they know.
  EXPECT_EQ(read_check::outcome<v0_9_5::WidgetType>(R"("collaborationUsers")"),
            "unknown variant `collaborationUsers`, expected one of `goButton`, `backButton`, `goButtonPair`, "
            "`stopwatch`, `digitalClock`, `nextPageButton`, `previousPageButton`, `pageButtonPair`, "
            "`lastCompleteCue`, `lastCompleteCuesList`, `nextUpcomingCue`, `nextUpcomingCuesList`, "
            "`flaggedCuesList`");
}

TEST(V0_10_0Categories, VisibleIsGone) {
  // The same leftover switch is harmless under its key and an error by position: the first row
  // skips `visible`, the last finds `true` where the settings belong.
  expect_outcomes<CueCategory>({
      {R"({"id": 1, "fullName": "L", "shortHand": "L", "color": "c", "visible": false})", "ok"},
      {R"({"id": 1, "fullName": "L", "shortHand": "L"})", "missing field `color`"},
      {R"({"id": 1, "fullName": null, "shortHand": "L", "color": "c"})", "invalid type: null, expected a string"},
      {R"([1, "L", "L"])", "invalid length 3, expected struct CueCategory with 6 elements"},
      {R"([1, "L", "L", "c"])", "ok"},
      {R"([1, "L", "L", "c", true])", "invalid type: boolean `true`, expected struct CueCategorySettings"},
  });
  auto category = read_check::read<CueCategory>(R"({"id": 1, "fullName": "L", "shortHand": "L", "color": "c",
      "visible": true})");
  ASSERT_TRUE(category);
  // An absent `settings` takes the defaults shared with V0_9_2, three flags off and two on; the
  // skipped `visible` has no part in them.
  EXPECT_EQ(category->settings, (CueCategorySettings{false, false, false, true, true}));
}

TEST(V0_10_0ShowFile, FixturesOfBothVersionsReadAlike) {
  // V0_10_1 has no reader of its own here, so a fixture of each version must give the same values
  // through the one reader.
  for (const char* name : {"/full.wfx", "/full_v0_10_1.wfx"}) {
    // Only the `showFile` member is read, not the envelope. A fixture that does not parse has no
    // such member, so at() throws and the test fails.
    auto full = deserialize_show_file_from_value_v0_10_0(read_check::parse_file(std::string(WF_TEST_DATA_DIR) + name).at("showFile"));
    ASSERT_TRUE(full) << name << ": " << full.error();
    EXPECT_EQ(full->default_username, std::string("Sam"));
    ASSERT_EQ(full->user_settings_by_username.size(), 2u);
    EXPECT_EQ(full->user_settings_by_username.at("Sam").visible_cue_category_ids, (std::vector<std::uint32_t>{1, 5}));
    EXPECT_EQ(full->user_settings_by_username.at("Sam").show_view_mode, ShowViewMode::performanceMode);
    EXPECT_EQ(full->user_settings_by_username.at("Alex").current_window, WindowType::table);
    EXPECT_EQ(full->cue_categories[2].default_cue_extensions, (std::vector<std::string>{"flag"}));
  }
  // The minimal fixtures carry categories but no user map, so the users must be the built-in
  // default.
  for (const char* name : {"/minimal.wfx", "/minimal_v0_10_1.wfx"}) {
    auto minimal =
        deserialize_show_file_from_value_v0_10_0(read_check::parse_file(std::string(WF_TEST_DATA_DIR) + name).at("showFile"));
    ASSERT_TRUE(minimal) << name << ": " << minimal.error();
    EXPECT_EQ(minimal->user_settings_by_username, default_user_settings_by_username_v0_10_0());
    EXPECT_EQ(minimal->cue_categories.size(), 3u);
  }
}

}  // namespace
}  // namespace wrenfold::legacy::v0_10_0_records_test

namespace wrenfold::legacy::v0_10_0_records_test {
namespace {

// A V0_9_6 document read as V0_10_0: its one `userSettings` is skipped like any unknown key.
TEST(V0_10_0ShowFile, AnEarlierDocumentTakesTheDefaultUsers) {
  // This fixture belongs to the V0_9_6 tests, so a change made there can alter the result here.
  auto earlier = read_check::parse_file(WF_SOURCE_DIR "/common/legacy/v0_9_6/tests/data/full.wfx");
  auto show = deserialize_show_file_from_value_v0_10_0(earlier.at("showFile"));
  ASSERT_TRUE(show) << show.error();
  // Settings saved in the earlier document are not carried over by this reader; the default user
  // appears in their place, while the two categories are still read.
  EXPECT_EQ(show->user_settings_by_username, v0_10_0::default_user_settings_by_username_v0_10_0());
  EXPECT_EQ(show->cue_categories.size(), 2u);
}

}  // namespace
}  // namespace wrenfold::legacy::v0_10_0_records_test
