// The readers of the V0_10_2, V0_10_3 and V0_11_0 show documents: roots, cues and their
// extensions, user settings, layouts and widgets, with their exact error texts.
#include <gtest/gtest.h>

#include "common/json/json_writer.hpp"
#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/read_check/root_cases.hpp"
#include "common/legacy/v0_11_0/records.hpp"

namespace wrenfold::legacy {
namespace {

using read_check::expect_outcomes;

// One settings text serves the roots of all three generations, so it may only hold what each of
// them accepts.
#define SETTINGS                                                                                      \
  R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,)" \
  R"("performanceCueFollowMode":"alwaysFollow","networkDestinations":[],"timers":[]})"

// The root keeps its keys from V0_10_2 to V0_11_0, so the same rules run against each generation.
TEST(V0_10_2Readers, Roots) {
  read_check::expect_root_rules<v0_10_2::ShowFile>(SETTINGS);
  read_check::expect_root_rules<v0_10_3::ShowFile>(SETTINGS);
  read_check::expect_root_rules<v0_11_0::ShowFile>(SETTINGS);
}

// Sets the default user of the older schemas against that of V0_11_0: the list of visible ids has
// become a visibility per category, and the widgets window starts with the starter widgets instead
// of empty.
TEST(V0_10_2Readers, DefaultUserPerGeneration) {
  const auto old = v0_10_2::default_user_settings_by_username().at("__default__");
  EXPECT_EQ(old.visible_cue_category_ids, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(old.performance_layout.widgets.size(), 2u);
  EXPECT_TRUE(old.widgets_window_layout.widgets.empty());
  EXPECT_EQ(old.current_window, v0_7_1::WindowType::pdf);
  EXPECT_EQ(old.zoom_level, 1.0);
  EXPECT_EQ(old.table_view_options.zoom_level, 1.0);
  EXPECT_FALSE(old.widgets_window_state);
  EXPECT_EQ(old.show_view_mode, v0_10_0::ShowViewMode::editMode);

  const auto user = v0_11_0::default_user_settings_by_username().at("__default__");
  EXPECT_EQ(user.performance_layout.widgets, v0_11_0::default_widgets_v0_12());
  EXPECT_EQ(user.widgets_window_layout.widgets, v0_11_0::default_widgets_v0_12());
  using V = v0_11_0::CueCategoryVisibility;
  EXPECT_EQ(user.cue_category_visibility, (std::map<std::uint32_t, V>{{1, V::visible}, {2, V::visible}, {3, V::visible},
                                                                       {4, V::visible}}));
  // Categories are stored in id order, so index 3 is id 4. These are the ids the two default users
  // above refer to.
  const auto defaults = v0_10_2::get_default_cue_categories();
  ASSERT_EQ(defaults.size(), 4u);
  EXPECT_EQ(defaults[3].full_name, "Stage Management");
  EXPECT_EQ(defaults[2].color, "#9942f5");
  EXPECT_EQ(defaults[0].default_cue_extensions, std::vector<std::string>{"flag"});
}

// The JSON pieces are macros, not constants, because adjacent string literals join at compile time
// and a piece can then sit in the middle of a longer literal.
#define POINT R"({"x":1,"y":2,"page":1})"

// Covers cues in array and object form, then the one point where the generations differ: what a
// key of the extension map holds.
TEST(V0_10_2Readers, Cues) {
  // In an array only the trailing defaulted element may be missing: eight elements read, while
  // five fail although the sixth is optional, so absent notes and points are written as null. In
  // an object the optional keys can be left out and unknown keys are skipped. A wrong type is
  // reported as soon as it is met, before any missing field. The shared cases hold no filled
  // extension map, since the generations disagree there.
  const std::initializer_list<read_check::Case> shared = {
      {R"([1,"1",1,null,null,null,[1,2,1],"d"])", "ok"},
      {R"([1,"1",1,null,null,null,[1,2,1]])", "invalid length 7, expected struct CueState with 9 elements"},
      {R"([1,"1",1,null,null])", "invalid length 5, expected struct CueState with 9 elements"},
      {R"([1,"1",1,null,null,null,[1,2,1],"d",{},1])", "invalid length 10, expected fewer elements in array"},
      {R"({"id":1,"cueNumber":"1","cueCategory":1,"cuePosition":)" POINT R"(,"cueDescription":"d","pageNumber":3})", "ok"},
      {R"({"cueNumber":"1","cueCategory":1,"cueDescription":"d"})", "missing field `id`"},
      {R"({"id":1,"cueNumber":"1","cueCategory":1})", "missing field `cuePosition`"},
      {R"({"id":1,"cueNumber":12})", "invalid type: integer `12`, expected a string"},
      {R"({"id":1,"cueCategory":"3"})", "invalid type: string \"3\", expected u32"},
      {R"({"id":1,"cueCategory":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id":3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"id":1,"cuePosition":null})", "invalid type: null, expected struct PagePoint"},
      {R"({"id":1,"cuePosition":{"x":1,"y":2,"page":2.0}})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"cueExtensions":null})", "invalid type: null, expected a map"},
      {R"({"cueExtensions":[]})", "invalid type: sequence, expected a map"},
      {"5", "invalid type: integer `5`, expected struct CueState"},
  };
  expect_outcomes<v0_10_2::CueState>(shared);
  expect_outcomes<v0_11_0::CueState>(shared);

  // The outer "flag" is the key in the extension map and the inner one names the kind of
  // extension. V0_11_0 expects a list under the key, so the same text fails there.
  const char* single = R"({"id":1,"cueNumber":"1","cueCategory":1,"cuePosition":[1,2,1],"cueDescription":"d",)"
                       R"("cueExtensions":{"flag":{"flag":{"flagged":true}}}})";
  auto old = read_check::read<v0_10_2::CueState>(single);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->cue_extensions.size(), 1u);
  EXPECT_FALSE(old->cue_notes || old->page_position || old->page_position2);
  EXPECT_EQ(read_check::outcome<v0_11_0::CueState>(single), "invalid type: map, expected a sequence");

  // The second timer is in array form, where the third element is the timer id, hence the 2
  // checked below. An empty list keeps its key and is not dropped.
  auto listed = read_check::read<v0_11_0::CueState>(
      R"({"id":1,"cueNumber":"1","cueCategory":1,"cuePosition":[1,2,1],"cueDescription":"d","cueExtensions":)"
      R"({"timer":[{"timer":{"command":"start"}},{"timer":["pause",5,2]}],"clock":[],"osc":[{"flag":[false]}]}})");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->cue_extensions.at("timer").size(), 2u);
  EXPECT_EQ(std::get<v0_9_4::TimerExtensionData>(listed->cue_extensions.at("timer")[1].value).timer_id, 2u);
  EXPECT_TRUE(listed->cue_extensions.at("clock").empty());
  EXPECT_EQ(listed->cue_extensions.at("osc")[0].value.index(), 0u);  // a flag under "osc" stays a flag

  // The first point is given as an array and the second as an object, to show that both forms fill
  // the same type and do not change places.
  auto points = read_check::read<v0_10_2::CueState>(R"([1,"1",1,"n",[10.5,20,1],)" POINT R"(,[1,2,1],"d"])");
  ASSERT_TRUE(points);
  EXPECT_EQ(points->page_position, (v0_7_1::PagePoint{10.5f, 20.0f, 1}));
  EXPECT_EQ(points->page_position2, (v0_7_1::PagePoint{1.0f, 2.0f, 1}));
}

// An extension is an object with exactly one key, which names its kind; a bare name is refused
// because these kinds carry data. A time must be written as an integer, so 2.0 fails, and
// 9223372036854775808 is one more than the largest 64-bit signed value. The clock's time may be
// left out of an object, but an array must hold it, if only as null.
TEST(V0_10_2Readers, Extensions) {
  expect_outcomes<v0_10_2::CueExtensionData>({
      {R"("clock")", "invalid type: unit variant, expected newtype variant"},
      {R"("Clock")", "unknown variant `Clock`, expected one of `flag`, `timer`, `osc`, `clock`"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"flag":{"flagged":true},"timer":{"command":"start"}})", "invalid value: map, expected map with a single key"},
      {"5", "invalid type: integer `5`, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
      {R"({"clock":null})", "invalid type: null, expected struct ClockExtensionData"},
      {R"({"timer":{"timerId":1}})", "missing field `command`"},
      {R"({"clock":{"displayTime":1000}})", "ok"},
      {R"({"clock":{"displayTime":-5}})", "ok"},
      {R"({"clock":{"displayTime":1.5}})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"clock":{"displayTime":2.0}})", "invalid type: floating point `2.0`, expected i64"},
      {R"({"clock":{"displayTime":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"clock":{}})", "ok"},
      {R"({"clock":[null]})", "ok"},
      {R"({"clock":[]})", "invalid length 0, expected struct ClockExtensionData with 1 element"},
      {R"({"clock":[1,2]})", "invalid length 2, expected fewer elements in array"},
      {R"({"osc":{"sendString":"/go","networkDestinationId":null}})", "ok"},
  });
  // An absent time is still written, as a null member, so the object has one key in both rounds
  // and reads back equal.
  for (const std::optional<std::int64_t> time : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{42}}) {
    const v0_10_2::ClockExtensionData clock{time};
    const boost::json::value written = write_value(clock);
    EXPECT_EQ(written.as_object().size(), 1u);
    EXPECT_EQ(written.at("displayTime").is_null(), !time);
    EXPECT_EQ(read_value<v0_10_2::ClockExtensionData>(written).value(), clock);
  }
}

#define LAYOUT R"({"widgets":[]})"
// The members stand without braces, so a case can add further ones before it closes the object.
#define REQUIRED R"("currentWindow":"pdf","zoomLevel":1,"tableViewOptions":{"zoomLevel":1},"performanceLayout":)" LAYOUT

// Checks what the two generations of user settings share, then the member that sets them apart,
// then the widget kinds.
TEST(V0_10_2Readers, UserSettingsLayoutsAndWidgets) {
  // Null is accepted for the window state, which is optional, but not for the layout or the view
  // mode, whose defaults apply only when the key is absent. As an array, four elements are enough
  // and three are not, because the fourth is the last required one.
  const std::initializer_list<read_check::Case> shared = {
      {"{" REQUIRED "}", "ok"},
      {R"({"zoomLevel":1})", "missing field `currentWindow`"},
      {R"({"currentWindow":"pdf","zoomLevel":"2"})", "invalid type: string \"2\", expected f64"},
      {"{" REQUIRED R"(,"widgetsWindowState":null})", "ok"},
      {"{" REQUIRED R"(,"widgetsWindowLayout":null})", "invalid type: null, expected struct PerformanceLayout"},
      {"{" REQUIRED R"(,"showViewMode":null})", "invalid type: null, expected string or map"},
      {"{" REQUIRED R"(,"showViewMode":"editmode"})",
       "unknown variant `editmode`, expected one of `editMode`, `performanceMode`, `customizeViewMode`"},
      {R"(["pdf",1,[1]])", "invalid length 3, expected struct UserSettings with 8 elements"},
      {R"(["pdf",1,[1],)" LAYOUT "]", "ok"},
      {R"({"currentWindow":"pdf","zoomLevel":1,"tableViewOptions":{"zoomLevel":1},"performanceLayout":[]})",
       "invalid length 0, expected struct PerformanceLayout with 1 element"},
      {R"({"currentWindow":"pdf","zoomLevel":1,"tableViewOptions":{"zoomLevel":1},"performanceLayout":[[],[]]})",
       "invalid length 2, expected fewer elements in array"},
      {R"({"currentWindow":"pdf","zoomLevel":1,"tableViewOptions":{"zoomLevel":1},"performanceLayout":{"Widgets":[]}})",
       "missing field `widgets`"},
      {R"({"currentWindow":"pdf","zoomLevel":1,"tableViewOptions":{"zoomLevel":1},"performanceLayout":{"widgets":{}}})",
       "invalid type: map, expected a sequence"},
      {R"({"currentWindow":"pdf","zoomLevel":1,"tableViewOptions":{"zoomLevel":1},"performanceLayout":"x"})",
       "invalid type: string \"x\", expected struct PerformanceLayout"},
  };
  expect_outcomes<v0_10_2::UserSettings>(shared);
  expect_outcomes<v0_11_0::UserSettings>(shared);

  // JSON keys are strings, so the category ids are parsed from text. "three" and " 3" do not count
  // as numbers, whereas "-1" does and then fails the range of u32. The older generation's key is
  // unknown here and is skipped whatever its value.
  expect_outcomes<v0_11_0::UserSettings>({
      {"{" REQUIRED R"(,"cueCategoryVisibility":{"3":"hidden","12":"skipped"}})", "ok"},
      {"{" REQUIRED R"(,"cueCategoryVisibility":{"three":"hidden"}})",
       "invalid value: expected key to be a number in quotes"},
      {"{" REQUIRED R"(,"cueCategoryVisibility":{" 3":"hidden"}})", "invalid value: expected key to be a number in quotes"},
      {"{" REQUIRED R"(,"cueCategoryVisibility":{"-1":"hidden"}})", "invalid value: integer `-1`, expected u32"},
      {"{" REQUIRED R"(,"cueCategoryVisibility":{"3":{"visible":1}}})", "invalid type: integer `1`, expected unit"},
      {"{" REQUIRED R"(,"visibleCueCategoryIds":"ignored"})", "ok"},
  });
  // The mirror image: the older schema checks its id list and skips the newer key.
  expect_outcomes<v0_10_2::UserSettings>({
      {"{" REQUIRED R"(,"visibleCueCategoryIds":[1,-2]})", "invalid value: integer `-2`, expected u32"},
      {"{" REQUIRED R"(,"cueCategoryVisibility":"ignored"})", "ok"},
  });
  // A user who is present but lacks the optional parts gets empty ones, not the starter widgets;
  // those belong to the default user of a root that has no user map.
  auto bare = read_check::read<v0_11_0::UserSettings>("{" REQUIRED "}");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->widgets_window_layout.widgets.empty());
  EXPECT_FALSE(bare->widgets_window_state);
  EXPECT_TRUE(bare->cue_category_visibility.empty());
  EXPECT_EQ(bare->show_view_mode, v0_10_0::ShowViewMode::editMode);

  // The timer list is a kind of V0_11_0 on; the older layouts know fourteen kinds.
  const char* timer_list = R"({"widgets":[{"id":3,"widgetType":"timerList","position":["left","top",0,0],"size":[1,1]}]})";
  EXPECT_EQ(read_check::outcome<v0_11_0::PerformanceLayout>(timer_list), "ok");
  // V0_10_2 takes its layout from V0_10_0, so the error lists the kinds in the order of that
  // variant.
  EXPECT_EQ(read_check::outcome<v0_10_2::PerformanceLayout>(timer_list),
            "unknown variant `timerList`, expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, "
            "`digitalClock`, `nextPageButton`, `previousPageButton`, `pageButtonPair`, `lastCompleteCue`, "
            "`lastCompleteCuesList`, `nextUpcomingCue`, `nextUpcomingCuesList`, `flaggedCuesList`, "
            "`collaborationUsers`");
  // A stopwatch carries data, so its bare name and null are both refused, while a goButton carries
  // none and reads as a name or with null. Widget ids are signed 32-bit: -1 is fine, and
  // 2147483648 is one past the largest.
  expect_outcomes<v0_11_0::WidgetInstance>({
      {R"([1,"stopwatch",["left","top",0,0],[1,1]])", "invalid type: unit variant, expected newtype variant"},
      {R"([1,{"stopwatch":null},["left","top",0,0],[1,1]])", "invalid type: null, expected struct StopwatchData"},
      {R"([1,{"stopwatch":{"timerId":2}},["left","top",0,0],[1,1]])", "ok"},
      {R"([1,{"goButton":null},["left","top",0,0],[1,1]])", "ok"},
      {R"([1,{"goButton":true},["left","top",0,0],[1,1]])", "invalid type: boolean `true`, expected unit"},
      {R"([7.0,"goButton",["left","top",0,0],[1,1]])", "invalid type: floating point `7.0`, expected i32"},
      {R"([2147483648,"goButton",["left","top",0,0],[1,1]])", "invalid value: integer `2147483648`, expected i32"},
      {R"([-1,"goButton",["left","top",0,0],[1,1]])", "ok"},
      {R"([1,"goButton",["left","top",0,0]])", "invalid length 3, expected struct WidgetInstance with 4 elements"},
      {R"({"widgetType":"goButton","position":["left","top",0,0]})", "missing field `id`"},
      {R"({"id":1,"widgetType":"goButton","position":["left","top",0,0]})", "missing field `size`"},
  });
}

TEST(V0_10_2Readers, WidgetsAndLayoutsWriteBack) {
  v0_11_0::PerformanceLayout layout;
  layout.widgets = v0_11_0::default_widgets_v0_12();
  // The copy keeps id 1, so the round trip also covers two widgets with the same id. Only its kind
  // is replaced.
  layout.widgets.push_back(layout.widgets.front());
  layout.widgets.back().widget_type.value.emplace<v0_11_0::TimerList>();
  const boost::json::value written = write_value(layout);
  // Writing uses the object form throughout, with the keys in the order of the field tables, even
  // though reading takes arrays too.
  EXPECT_EQ(wrenfold::json::to_compact_text(written.at("widgets").at(1)),
            R"({"id":2,"widgetType":{"stopwatch":{"timerId":0}},"position":{"horizontalAnchor":"right",)"
            R"("verticalAnchor":"top","x":250.0,"y":50.0},"size":{"width":0.0,"height":0.0}})");
  // A kind without data is written as its bare name, unlike the stopwatch above, which becomes an
  // object with one key.
  EXPECT_EQ(written.at("widgets").at(2).at("widgetType"), boost::json::value("timerList"));
  EXPECT_EQ(read_value<v0_11_0::PerformanceLayout>(written).value(), layout);
  // An empty widget list is still written, because a layout without the key would not read back.
  EXPECT_EQ(wrenfold::json::to_compact_text(write_value(v0_11_0::PerformanceLayout{})), R"({"widgets":[]})");
}

}  // namespace
}  // namespace wrenfold::legacy

// These files can share a unity batch with other generations' reader tests.
#undef SETTINGS
#undef POINT
#undef LAYOUT
#undef REQUIRED
