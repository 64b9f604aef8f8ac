// The reference repair of V0_11_0 shows and the conversion of V0_10_2 users' visible categories.
#include <gtest/gtest.h>

#include "common/legacy/read_check/read_check.hpp"
#include "common/legacy/v0_11_0/records.hpp"

namespace wrenfold::legacy::sanitize_references_test {
namespace {

using V = v0_11_0::CueCategoryVisibility;
using Visibility = std::map<std::uint32_t, V>;

// Builds a show whose one cue mixes good and dangling references: only timer 4 and network
// destination 1 exist, while the cue names timers 9 and 4 and destinations 3 and 1. Both arguments
// are spliced in as raw JSON, so each must be a complete value. The read is checked with
// EXPECT_TRUE because gtest's ASSERT macros need a function that returns void.
v0_11_0::ShowFile show_with(const char* categories, const char* users) {
  const std::string text = std::string(R"({"cues":[
      {"id":1,"cueNumber":"1","cueCategory":7,"cuePosition":[1,2,1],"cueDescription":"",
       "cueExtensions":{"timer":[{"timer":{"command":"start","timerId":9}},{"timer":{"command":"pause","timerId":4}}],
                        "osc":[{"osc":{"sendString":"/a","networkDestinationId":3}},{"osc":{"sendString":"/b"}},
                               {"osc":{"sendString":"/c","networkDestinationId":1}}],
                        "flag":[{"flag":{"flagged":true}}]}}],
    "cueCategories":)") + categories + R"(,"userSettingsByUsername":)" + users + R"(,
    "settings":{"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,
                "performanceCueFollowMode":"alwaysFollow","networkDestinations":[{"id":1}],
                "timers":[{"id":4,"name":"T","color":"#000000"}]}})";
  auto show = read_check::read<v0_11_0::ShowFile>(text);
  EXPECT_TRUE(show) << read_check::outcome<v0_11_0::ShowFile>(text);
  // After a failed read the caller gets an empty show, so a later cues.at(0) throws instead of an
  // empty result being dereferenced.
  return show ? *show : v0_11_0::ShowFile{};
}

// Neither id is the 7 that the cue names, so its category dangles with this list too.
#define CATEGORIES_5_9                                                                  \
  R"([{"id":5,"fullName":"A","shortHand":"A","color":"#000000"},)" \
  R"({"id":9,"fullName":"B","shortHand":"B","color":"#000000"}])"
// Both arguments must be string literals, since they are joined with their neighbours at compile
// time. The stopwatch comes first in both layouts, where the helper below looks for it.
#define USER(visibility, stopwatch_timer)                                                                     \
  R"({"currentWindow":"pdf","zoomLevel":1,"tableViewOptions":[1],)"                                          \
  R"("performanceLayout":{"widgets":[[1,{"stopwatch":{"timerId":)" stopwatch_timer R"(}},["left","top",0,0],[0,0]]]},)" \
  R"("widgetsWindowLayout":{"widgets":[[2,{"stopwatch":{"timerId":)" stopwatch_timer R"(}},["left","top",0,0],[0,0]],)" \
  R"([3,"goButton",["left","top",0,0],[0,0]]]},"cueCategoryVisibility":)" visibility "}"

// Throws when the layout is empty or its first widget is no stopwatch, which fails the test.
std::uint32_t stopwatch_timer(const v0_11_0::PerformanceLayout& layout) {
  return std::get<v0_11_0::StopwatchData>(layout.widgets.at(0).widget_type.value).timer_id;
}

TEST(V0_11_0SanitizeReferences, RepairsEveryDanglingReference) {
  auto show = show_with(CATEGORIES_5_9, R"({"u":)" USER(R"({"5":"hidden","8":"visible"})", "6") "}");
  v0_11_0::sanitize_references(show);
  const auto& cue = show.cues.at(0);
  // Category 7 does not exist, so the cue moves to 5, the first of the list.
  EXPECT_EQ(cue.cue_category, 5u);
  const auto& timers = cue.cue_extensions.at("timer");
  EXPECT_EQ(std::get<v0_9_4::TimerExtensionData>(timers[0].value).timer_id, 0u);  // no timer 9
  EXPECT_EQ(std::get<v0_9_4::TimerExtensionData>(timers[1].value).timer_id, 4u);
  const auto& osc = cue.cue_extensions.at("osc");
  // A dangling destination is cleared, not set to 0 like a timer: 3 goes, the entry without one
  // stays empty, and 1 is kept.
  EXPECT_FALSE(std::get<v0_9_6::OscExtensionData>(osc[0].value).network_destination_id);
  EXPECT_FALSE(std::get<v0_9_6::OscExtensionData>(osc[1].value).network_destination_id);
  EXPECT_EQ(std::get<v0_9_6::OscExtensionData>(osc[2].value).network_destination_id, 1);
  EXPECT_TRUE(std::get<v0_8_3::FlagExtensionData>(cue.cue_extensions.at("flag")[0].value).flagged);
  const auto& user = show.user_settings_by_username.at("u");
  EXPECT_EQ(stopwatch_timer(user.performance_layout), 0u);
  EXPECT_EQ(stopwatch_timer(user.widgets_window_layout), 0u);
  // Index 0 is GoButton: a widget without a timer keeps its kind.
  EXPECT_EQ(user.widgets_window_layout.widgets.at(1).widget_type.value.index(), 0u);
  // 5 keeps its stored `hidden`, 8 names no category and is dropped, and 9 had no entry, so it
  // starts as `visible`.
  EXPECT_EQ(user.cue_category_visibility, (Visibility{{5, V::hidden}, {9, V::visible}}));

  const auto again = show;
  // Timer 0 is not in the show either, so this also checks that the replacement value is left
  // alone on a second run.
  v0_11_0::sanitize_references(show);
  EXPECT_EQ(show, again);  // a repaired show stays as it is
}

TEST(V0_11_0SanitizeReferences, WithoutCategoriesCuesKeepTheirsAndVisibilityEmpties) {
  auto show = show_with("[]", R"({"u":)" USER(R"({"5":"skipped"})", "4") "}");
  v0_11_0::sanitize_references(show);
  // With no category to fall back on, the dangling 7 stays in place.
  EXPECT_EQ(show.cues.at(0).cue_category, 7u);
  const auto& user = show.user_settings_by_username.at("u");
  EXPECT_TRUE(user.cue_category_visibility.empty());
  EXPECT_EQ(stopwatch_timer(user.performance_layout), 4u);  // an existing timer stays
}

TEST(V0_11_0SanitizeReferences, ConvertsVisibleCategoryLists) {
  const auto categories = show_with(CATEGORIES_5_9, "{}").cue_categories;
  v0_10_2::UserSettings user;
  // 9 is a category of the show and 42 is not, so 42 must leave no entry behind.
  user.visible_cue_category_ids = {9, 42};
  user.zoom_level = 2.5;
  user.widgets_window_state = v0_9_6::WidgetsWindowState{1, 2, 3, 4};
  user.performance_layout.widgets = v0_10_0::default_user_settings_by_username_v0_10_0()
                                        .at("__default__").performance_layout.widgets;
  const auto converted = v0_11_0::convert_user_settings_v0_10_2_to_v0_11_0(user, categories);
  EXPECT_EQ(converted.cue_category_visibility, (Visibility{{5, V::hidden}, {9, V::visible}}));
  EXPECT_EQ(converted.zoom_level, 2.5);
  EXPECT_EQ(converted.widgets_window_state, user.widgets_window_state);
  EXPECT_EQ(converted.performance_layout.widgets, v0_11_0::default_widgets_v0_12());
  // With an empty list each category becomes `hidden`, whereas the repair fills a gap with
  // `visible`.
  user.visible_cue_category_ids.clear();
  EXPECT_EQ(v0_11_0::convert_user_settings_v0_10_2_to_v0_11_0(user, categories).cue_category_visibility,
            (Visibility{{5, V::hidden}, {9, V::hidden}}));
}

}  // namespace
}  // namespace wrenfold::legacy::sanitize_references_test
