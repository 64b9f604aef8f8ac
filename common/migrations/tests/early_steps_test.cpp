// The early migration steps as table rows: a show of one generation in its JSON form, and the
// show of the next generation that the step must give, read by that generation's reader.
#include "common/migrations/early_steps.hpp"

#include <gtest/gtest.h>

#include "common/json/json_writer.hpp"
#include "common/legacy/read_check/read_check.hpp"
#include "common/legacy/v0_10_0/records.hpp"
#include "common/legacy/v0_10_2/records.hpp"

namespace early_steps_test {

namespace {

using namespace wrenfold;
using namespace wrenfold::legacy;
using namespace wrenfold::migrations;

// A row's texts are bare pointers and must stay alive until expect_step returns. Rows that take
// c_str() of a temporary std::string rely on it living to the end of the full expression, which is
// the whole call.
struct StepCase {
  const char* what;
  const char* input;     // the older generation's show
  const char* expected;  // the newer generation's show
};

// An unreadable text is a non-fatal failure, and the caller goes on with a default-constructed T.
// A mismatch reported after it may be no more than a consequence, so look at the reader's message
// first.
template <class T>
T read_or_fail(const char* text) {
  auto read = read_value<T>(read_check::parse(text));
  EXPECT_TRUE(read.ok()) << text << ": " << (read.ok() ? "" : read.error());
  return read.ok() ? std::move(read).value() : T{};
}

// From and To must be named at the call, since the texts don't carry them. The expected text goes
// through To's own reader, so records are compared and not texts: array form, object form and
// left-out defaults may differ from what the step's result looks like when written.
template <class From, class To, class Step>
void expect_step(Step step, std::initializer_list<StepCase> cases) {
  for (const StepCase& row : cases) {
    SCOPED_TRACE(row.what);
    const To actual = step(read_or_fail<From>(row.input));
    EXPECT_EQ(actual, read_or_fail<To>(row.expected)) << wrenfold::json::to_compact_text(write_value(actual));
  }
}

// A V0_7_1 window whose cue scale is 1.5, with one widget and the OSC destination.
constexpr const char* kWindow =
    R"({"currentWindow":"table","scrollOnGoNextCue":false,"cueScale":1.5,"zoomLevel":2,)"
    R"("independantNumbersForCueCategories":true,"tableViewOptions":{"zoomLevel":1.25},)"
    R"("performanceLayout":{"widgets":[[-5,"nextPageButton",["left","top",1,2],[3,4]]]},)"
    R"("destinationIpAddress":"10.0.0.9","destinationPort":8000})";

// Both generations share the record type v0_7_1::ShowFile, so the result can be compared with the
// input itself. The show is const, which keeps the step from emptying it before that comparison.
TEST(EarlySteps, V0_7_1ToV0_7_5ChangesNothing) {
  const auto show = read_or_fail<v0_7_1::ShowFile>(
      (std::string(R"({"cues":[[1,"1",1,null,[1,2,3],0.5,2,"d",{"f":{"flag":[true]}}]],"window":)") + kWindow + "}")
          .c_str());
  EXPECT_EQ(migrate_v0_7_1_to_v0_7_5(show), show);
}

// A position and a page become a point with 10 as its x: 0.25 and 3 give [10,0.25,3]. The second
// cue's own point [4,5,6] passes through beside the new one. The flag extension gains a null, and
// the window's cueScale 1.5 leaves the window and fills both numbers of the new settings.
TEST(EarlySteps, V0_7_5ToV0_8_3) {
  const std::string with_window = std::string(R"({"cues":[)"
                                              R"([7,"1A",2,"n",null,0.25,3,"d",{"a":{"flag":[true]},"b":{"clock":[9]}}],)"
                                              R"([8,"2",1,null,[4,5,6],0.75,1,"",{}]],)"
                                              R"("cueCategories":[[2,"Sound","SX","#f00",true]],"window":)") +
                                  kWindow + "}";
  expect_step<v0_7_1::ShowFile, v0_8_3::ShowFile>(
      migrate_v0_7_5_to_v0_8_3,
      {
          {"a cue's position and page become one point; the window's scale both scales", with_window.c_str(),
           R"({"cues":[)"
           R"([7,"1A",2,"n",null,[10,0.25,3],"d",{"a":{"flag":[true,null]},"b":{"clock":[9]}}],)"
           R"([8,"2",1,null,[4,5,6],[10,0.75,1],"",{}]],)"
           R"("cueCategories":[[2,"Sound","SX","#f00",true]],)"
           R"("window":["table",false,2,true,[1.25],{"widgets":[[-5,"nextPageButton",["left","top",1,2],[3,4]]]},)"
           R"("10.0.0.9",8000],"settings":[1.5,1.5]})"},
          {"without a window both scales are 1", R"({"cues":[],"window":null})",
           R"({"cues":[],"window":null,"settings":[1,1]})"},
      });
}

// View, zoom, table options and layout go to userSettings; the number switch, scrolling, address
// and port follow the two scales in settings. In the second row the window's false for scrolling
// arrives as false, so it differs from the true that an absent value gives. The last row's view
// comes with a goButtonPair and a stopwatch.
TEST(EarlySteps, V0_8_3ToV0_8_5) {
  expect_step<v0_8_3::ShowFile, v0_8_5::ShowFile>(
      migrate_v0_8_3_to_v0_8_5,
      {
          {"the window splits; an absent scrollOnGoNextCue is true",
           R"({"cues":[],"settings":[1.5,0.5],"window":{"currentWindow":"table","zoomLevel":2,)"
           R"("independantNumbersForCueCategories":true,"tableViewOptions":[3],)"
           R"("performanceLayout":{"widgets":[[4,"goButton",["left","top",1,2],[3,4]]]},)"
           R"("destinationIpAddress":"10.0.0.9","destinationPort":8000}})",
           R"({"cues":[],"userSettings":["table",2,[3],{"widgets":[[4,"goButton",["left","top",1,2],[3,4]]]}],)"
           R"("settings":[1.5,0.5,true,true,"10.0.0.9",8000]})"},
          {"a kept scrollOnGoNextCue stays",
           R"({"cues":[],"settings":[1,1],"window":["pdf",false,1,false,[1],{"widgets":[]},null,null]})",
           R"({"cues":[],"userSettings":["pdf",1,[1],{"widgets":[]}],"settings":[1,1,false,false,null,null]})"},
          // The view of a show without window keeps no zoom (0), the table's is 1.
          {"without a window: the default view and no destination", R"({"cues":[],"settings":[2,3]})",
           R"({"cues":[],"userSettings":["pdf",0,[1],{"widgets":[)"
           R"([1,"goButtonPair",["right","bottom",330,280],[300,200]],)"
           R"([2,"stopwatch",["right","top",250,50],[0,0]]]}],)"
           R"("settings":[2,3,false,true,null,null]})"},
      });
}

// The switch list grows from three to five, and the two added ones start as true:
// [true,false,true] becomes [true,false,true,true,true]. The second category is written without
// switches, which gives three times false before the added pair, and an empty list at the end.
TEST(EarlySteps, V0_8_5ToV0_9_2) {
  expect_step<v0_8_5::ShowFile, v0_9_2::ShowFile>(
      migrate_v0_8_5_to_v0_9_2,
      {
          {"category settings gain both page-label switches",
           R"({"cues":[],"cueCategories":[[1,"L","LX","#1",false,[true,false,true],["flag"]],[2,"S","SX","#2",true]],)"
           R"("userSettings":["pdf",1,[1],{"widgets":[]}],"settings":[1,1,false,true,null,null]})",
           R"({"cues":[],"cueCategories":[[1,"L","LX","#1",false,[true,false,true,true,true],["flag"]],)"
           R"([2,"S","SX","#2",true,[false,false,false,true,true],[]]],)"
           R"("userSettings":["pdf",1,[1],{"widgets":[]}],"settings":[1,1,false,true,null,null]})"},
      });
}

// The step adds one timer with id 0 and points at it what needs a timer: ["start",30] becomes
// ["start",30,0], and the plain stopwatch kind becomes an object with timerId 0. These ids must
// agree, or a widget or cue would name a timer the show lacks.
TEST(EarlySteps, V0_9_2ToV0_9_3) {
  expect_step<v0_9_2::ShowFile, v0_9_3::ShowFile>(
      migrate_v0_9_2_to_v0_9_3,
      {
          {"the default timer; stopwatches and timer extensions name it; kinds keep their names",
           R"({"cues":[[1,"1",1,null,null,[1,2,3],"",{"t":{"timer":["start",30]},"f":{"flag":[false,"x"]}}]],)"
           R"("userSettings":["pdf",1,[1],{"widgets":[[1,"nextPageButton",["left","top",0,0],[1,1]],)"
           R"([2,"stopwatch",["left","top",0,0],[1,1]],[3,"pageButtonPair",["left","top",0,0],[1,1]],)"
           R"([4,"goButton",["left","top",0,0],[1,1]]]}],)"
           R"("settings":[1,2,true,false,"h",9]})",
           R"({"cues":[[1,"1",1,null,null,[1,2,3],"",{"t":{"timer":["start",30,0]},"f":{"flag":[false,"x"]}}]],)"
           R"("userSettings":["pdf",1,[1],{"widgets":[[1,"nextPageButton",["left","top",0,0],[1,1]],)"
           R"([2,{"stopwatch":{"timerId":0}},["left","top",0,0],[1,1]],[3,"pageButtonPair",["left","top",0,0],[1,1]],)"
           R"([4,"goButton",["left","top",0,0],[1,1]]]}],)"
           R"("settings":[1,2,true,false,"h",9,[{"id":0,"name":"Show","color":"#7033FF"}]]})"},
      });
}

// Scrolling, the fourth value in settings, turns into a mode: true gives alwaysFollow, false
// manualScrolling. Timers keep their ids while they gain a direction, a 0 and a false, so the
// cue's reset of timer 3 still has its target. An empty timer list stays empty.
TEST(EarlySteps, V0_9_3ToV0_9_4) {
  const char* user = R"("userSettings":["pdf",1,[1],{"widgets":[]}])";
  const std::string scrolling = std::string(R"({"cues":[[1,"1",1,null,null,[1,2,3],"",{"t":{"timer":["reset",7,3]}}]],)") +
                                user + R"(,"settings":[1,1,false,true,null,null,[[0,"Show","#7033FF"],[3,"B","#2"]]]})";
  const std::string manual = std::string(R"({"cues":[],)") + user + R"(,"settings":[1,1,false,false,null,null,[]]})";
  expect_step<v0_9_3::ShowFile, v0_9_4::ShowFile>(
      migrate_v0_9_3_to_v0_9_4,
      {
          {"scrolling becomes always-follow; timers count up from 0", scrolling.c_str(),
           (std::string(R"({"cues":[[1,"1",1,null,null,[1,2,3],"",{"t":{"timer":["reset",7,3]}}]],)") + user +
            R"(,"settings":[1,1,false,"alwaysFollow",null,null,)"
            R"([[0,"Show","#7033FF","countUp",0,false],[3,"B","#2","countUp",0,false]]]})")
               .c_str()},
          {"no scrolling becomes manual scrolling", manual.c_str(),
           (std::string(R"({"cues":[],)") + user + R"(,"settings":[1,1,false,"manualScrolling",null,null,[]]})")
               .c_str()},
      });
}

// One text is both input and expected result, read by each generation's own reader. The stopwatch
// names timer 4 while the timer list is empty: the step carries the id over without checking it
// against the list.
TEST(EarlySteps, V0_9_4ToV0_9_5KeepsEveryKind) {
  const char* show = R"({"cues":[],"userSettings":["pdf",1,[1],{"widgets":[[1,"digitalClock",["left","top",0,0],[1,1]],)"
                     R"([2,{"stopwatch":[4]},["right","bottom",5,6],[7,8]]]}],)"
                     R"("settings":[1,1,false,"pageByPage",null,null,[]]})";
  expect_step<v0_9_4::ShowFile, v0_9_5::ShowFile>(migrate_v0_9_4_to_v0_9_5, {{"widgets and settings", show, show}});
}

// Address and port move into a list entry with id 1, and the osc extension gains that id: ["/go"]
// becomes ["/go",1]. The entry is made even when both are null. The cue gains a null between its
// two points, and the user settings an empty second layout and a null.
TEST(EarlySteps, V0_9_5ToV0_9_6) {
  expect_step<v0_9_5::ShowFile, v0_9_6::ShowFile>(
      migrate_v0_9_5_to_v0_9_6,
      {
          {"the destination becomes network destination 1, which OSC extensions name",
           R"({"cues":[[1,"1",1,"n",[1,2,3],[4,5,6],"d",{"o":{"osc":["/go"]},"c":{"clock":[null]}}]],)"
           R"("userSettings":["pdf",1,[1],{"widgets":[[1,"flaggedCuesList",["left","top",0,0],[1,1]]]}],)"
           R"("settings":[1,1,true,"jumpWhenOffScreen","10.1.1.1",53000,[[0,"Show","#7033FF","countDown",5,true]]]})",
           R"({"cues":[[1,"1",1,"n",[1,2,3],null,[4,5,6],"d",{"o":{"osc":["/go",1]},"c":{"clock":[null]}}]],)"
           R"("userSettings":["pdf",1,[1],{"widgets":[[1,"flaggedCuesList",["left","top",0,0],[1,1]]]},)"
           R"({"widgets":[]},null],)"
           R"("settings":[1,1,true,"jumpWhenOffScreen",[[1,"Device 1","10.1.1.1",53000]],)"
           R"([[0,"Show","#7033FF","countDown",5,true]]]})"},
          {"without address and port the destination still exists",
           R"({"cues":[],"userSettings":["pdf",1,[1],{"widgets":[]}],"settings":[1,1,false,"alwaysFollow",null,null,[]]})",
           R"({"cues":[],"userSettings":["pdf",1,[1],{"widgets":[]},{"widgets":[]},null],)"
           R"("settings":[1,1,false,"alwaysFollow",[[1,"Device 1",null,null]],[]]})"},
      });
}

// The ids of categories whose flag was true go to the default user in the order of the categories:
// 4 true, 9 false, 2 true gives [4,2], unsorted. The flag itself is gone from the category, and
// the cue in hidden category 9 stays.
TEST(EarlySteps, V0_9_6ToV0_10_0) {
  const char* settings = R"("settings":[1,1,false,"alwaysFollow",[],[]])";
  const auto show = [&](const char* categories, const char* user) {
    return std::string(R"({"cues":[[1,"1",9,null,null,null,[1,2,3],"",{}]],"cueCategories":)") + categories +
           R"(,"userSettings":)" + user + "," + settings + "}";
  };
  const auto expected = [&](const char* categories, const char* user) {
    return std::string(R"({"cues":[[1,"1",9,null,null,null,[1,2,3],"",{}]],"cueCategories":)") + categories +
           R"(,"defaultUsername":null,"userSettingsByUsername":{"__default__":)" + user + "}," + settings + "}";
  };
  const std::string some_visible =
      show(R"([[4,"A","a","#1",true],[9,"B","b","#2",false,[true,true,true,false,false]],[2,"C","c","#3",true]])",
           R"(["table",2,[3],{"widgets":[[1,"nextUpcomingCuesList",["left","top",0,0],[1,1]]]},)"
           R"({"widgets":[[2,"goButton",["left","top",0,0],[1,1]]]},[10,20,300,400]])");
  const std::string all_hidden = show(R"([[4,"A","a","#1",false]])", R"(["pdf",1,[1],{"widgets":[]},{"widgets":[]},null])");
  expect_step<v0_9_6::ShowFile, v0_10_0::ShowFile>(
      migrate_v0_9_6_to_v0_10_0,
      {
          {"the view becomes the default user's, who sees the visible categories", some_visible.c_str(),
           expected(R"([[4,"A","a","#1"],[9,"B","b","#2",[true,true,true,false,false]],[2,"C","c","#3"]])",
                    R"(["table",2,[3],{"widgets":[[1,"nextUpcomingCuesList",["left","top",0,0],[1,1]]]},)"
                    R"({"widgets":[[2,"goButton",["left","top",0,0],[1,1]]]},[10,20,300,400],[4,2],"editMode"])")
               .c_str()},
          {"every category hidden: the default user sees none", all_hidden.c_str(),
           expected(R"([[4,"A","a","#1"]])", R"(["pdf",1,[1],{"widgets":[]},{"widgets":[]},null,[],"editMode"])")
               .c_str()},
      });
}

// The input is read as v0_10_0::ShowFile, the type this step takes. 4000000000 is above
// 2147483647, the largest signed 32-bit value, so a clock time or start value that passed through
// one would change. Visible ids [7,4] keep their order, and 7 stays though no category has it.
TEST(EarlySteps, V0_10_1ToV0_10_2) {
  const char* users = R"("userSettingsByUsername":{"ann":["table",2,[3],{"widgets":[[1,"collaborationUsers",)"
                      R"(["left","top",0,0],[1,1]]]},{"widgets":[[2,{"stopwatch":[0]},["right","top",5,6],[7,8]]]},)"
                      R"([1,2,3,4],[7,4],"performanceMode"]})";
  const std::string input = std::string(R"({"cues":[[1,"1",4,"n",[1,2,3],[4,5,6],[7,8,9],"d",)"
                                        R"({"c":{"clock":[4000000000]},"t":{"timer":["start",-5,0]}}]],)"
                                        R"("cueCategories":[[4,"A","a","#1"]],"defaultUsername":"ann",)") +
                            users +
                            R"(,"settings":[1,1,false,"pageByPage",[[1,"Device 1",null,9000]],)"
                            R"([[0,"Show","#7033FF","countDown",4000000000,true]]]})";
  expect_step<v0_10_0::ShowFile, v0_10_2::ShowFile>(
      migrate_v0_10_1_to_v0_10_2,
      {{"everything carries over; times and start values in 64 bits", input.c_str(), input.c_str()}});
}

// A V0_7_1 show without window runs to V0_9_4 with the defaults of a show that kept no view:
// scrolling on, so the follow mode is always-follow.
TEST(EarlySteps, AWindowlessShowFollowsTheCueAtV0_9_4) {
  auto show = read_or_fail<v0_7_1::ShowFile>(R"({"cues":[[1,"1",1,null,null,0.25,3,"",{}]]})");
  // The calls run from the inside out, since a step takes the record type the one before it
  // returns. The show is moved into the first step and must not be read afterwards.
  auto at_v0_9_4 = migrate_v0_9_3_to_v0_9_4(migrate_v0_9_2_to_v0_9_3(migrate_v0_8_5_to_v0_9_2(
      migrate_v0_8_3_to_v0_8_5(migrate_v0_7_5_to_v0_8_3(migrate_v0_7_1_to_v0_7_5(std::move(show)))))));
  EXPECT_EQ(at_v0_9_4.settings.performance_cue_follow_mode, v0_9_4::PerformanceCueFollowMode::alwaysFollow);
  EXPECT_EQ(at_v0_9_4.settings.cue_scale, 1.0);
  EXPECT_EQ(at_v0_9_4.settings.cue_destination_scale, 1.0);
  EXPECT_EQ(at_v0_9_4.cues.at(0).cue_position, (v0_7_1::PagePoint{10, 0.25f, 3}));
  // Fatal, since the next line reads widgets[1], which doesn't exist in a shorter list.
  ASSERT_EQ(at_v0_9_4.user_settings.performance_layout.widgets.size(), 2u);
  // The stopwatch comes from the default layout of the V0_8_5 step and was a plain kind there; the
  // V0_9_3 step then tied it to timer 0.
  EXPECT_EQ(at_v0_9_4.user_settings.performance_layout.widgets[1].widget_type, v0_9_3::WidgetType{v0_9_3::StopwatchData{0}});
}

}  // namespace

}  // namespace early_steps_test
