#include <string>

#include "common/transforms/show_commands.hpp"
#include "common/transforms/show_state_ui.hpp"
#include "common/transforms/tests/show_fixture.hpp"
#include "common/transforms/tests/transform_test_support.hpp"

namespace wrenfold::transforms {
namespace {

using namespace testing;

std::string q(const char* id) { return std::string("\"") + id + "\""; }

boost::json::value run(const boost::json::value& state, std::string_view action, const std::string& args) {
  // Through the command layer, as every caller reaches these actions.
  auto result = apply_osc_set_command(action, state, A(args));
  EXPECT_TRUE(result.ok()) << action << ": " << (result.ok() ? "" : result.error());
  return result.ok() ? std::move(*result) : boost::json::value();
}

const boost::json::value& ann(const boost::json::value& state) { return state.at("userSettingsByUsername").at("ann"); }

TEST(UiActions, ErrorTextsOfEveryFailure) {
  const auto show = J(show_fixture());
  struct Row {
    const char* action;
    std::string args;
    std::string error;
  };
  const Row rows[] = {
      {"addwidget", "[]", "unknown show transform: addwidget"},
      {"noSuchThing", "[]", "unknown show transform: noSuchThing"},
      {"createCueCategory", "[]", "cueCategory argument is required"},
      {"createCueCategory", "[[]]", "cueCategory must be an object"},
      {"moveCueCategory", R"([0])", "toIndex argument is required"},
      {"moveCueCategory", R"(["0", 1])", "fromIndex must be a number"},
      {"reassignCueCategory", "[]", "cueIds argument is required"},
      {"reassignCueCategory", R"(["a"])", "cueIds must be an array"},
      {"reassignCueCategory", R"([[1]])", "cueIds must be a list of UUID strings"},
      {"reassignCueCategory", R"([["x"]])", "cueIds must be a valid UUID string"},
      {"reassignCueCategory", "[[]]", "newCueCategoryId argument is required"},
      {"reassignCueCategory", "[[], 5]", "newCueCategoryId must be a string"},
      {"reassignCueCategory", R"([[], "x"])", "newCueCategoryId must be a valid UUID string"},
      {"reassignCueCategory", R"([[], "00000000-0000-4000-8000-0000000000C9"])",
       "cue category 00000000-0000-4000-8000-0000000000c9 does not exist"},
      {"updateCueCategoryName", "[" + q(kCatLx) + "]", "fullName argument is required"},
      {"updateCueCategoryColor", "[" + q(kCatLx) + ", 1]", "color must be a string"},
      {"updateCueCategoryShortName", "[1, \"x\"]", "id must be a string"},
      {"updateCueCategorySettings", "[" + q(kCatLx) + ", 1]", "settings must be an object"},
      {"setCueCategoryDefaultExtension", "[" + q(kCatLx) + R"(, "flag", "yes"])", "enabled must be a boolean"},
      {"ignoreCueWarning", "[" + q(kCue1) + "]", "warningType argument is required"},
      {"setWarningTypeDisabled", R"(["obscuredCue"])", "disabled argument is required"},
      {"createTimerDefinition", "[1]", "timer must be an object"},
      {"createNetworkDestination", "[null]", "destination must be an object"},
      {"updateTimerDefinition", "[" + q(kTimer2) + ", []]", "updates must be an object"},
      {"updateNetworkDestination", "[\"x\", {}]", "destinationId must be a valid UUID string"},
      {"moveTimerDefinition", "[]", "fromIndex argument is required"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.action) + " " + row.args);
    expect_failure([&](boost::json::value s) { return apply_osc_set_command(row.action, std::move(s), A(row.args)); },
                   show, row.error);
  }
}

TEST(UiActions, ErrorTextsThatDependOnTheStateShape) {
  struct Row {
    const char* state;
    const char* action;
    std::string args;
    const char* error;
  };
  const Row rows[] = {
      {"{}", "moveCueCategory", "[0, 1]", "show state field 'cueCategories' must be an array"},
      {"{}", "createCueCategory", "[{}]", "show state field 'cueCategories' must be an array"},
      {R"({"cues":{}})", "ignoreCueWarning", R"(["00000000-0000-4000-8000-0000000000a1", "obscuredCue"])",
       "show state field 'cues' must be an array"},
      {"{}", "createTimerDefinition", "[{}]", "settings.timers must be an array"},
      {R"({"settings":{"timers":{}}})", "moveTimerDefinition", "[0, 1]", "settings.timers must be an array"},
      {R"({"settings":{}})", "updateNetworkDestination", R"(["00000000-0000-4000-8000-0000000000d1", {}])",
       "settings.networkDestinations must be an array"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.action) + " on " + row.state);
    expect_failure([&](boost::json::value s) { return apply_osc_set_command(row.action, std::move(s), A(row.args)); },
                   J(row.state), row.error);
  }
}

TEST(UiActions, ErrorTextsWithTheRecordReadersReasons) {
  const auto show = J(show_fixture());
  const std::string warning_names =
      "expected one of `duplicateCueNumber`, `unassignedOscDestination`, `cueNumberOutOfOrder`, "
      "`incompatibleLinkedCueExtensions`, `obscuredCue`";
  struct Row {
    const char* action;
    std::string args;
    std::string error;
  };
  const Row rows[] = {
      {"ignoreCueWarning", "[\"" + std::string(kCue1) + R"(", "nope"])", "warningType is invalid: unknown variant `nope`, " + warning_names},
      {"unignoreCueWarning", "[\"" + std::string(kCue1) + R"(", 3])", "warningType is invalid: invalid type: integer `3`, expected string or map"},
      {"setWarningTypeDisabled", R"(["nope", true])", "warningType is invalid: unknown variant `nope`, " + warning_names},
      {"updateCueCategorySettings", "[\"" + std::string(kCatLx) + R"(", {"arrowsHidden":"x"}])",
       std::string("Cue category with id ") + kCatLx + R"( is invalid: invalid type: string "x", expected a boolean)"},
      {"updateTimerDefinition", "[\"" + std::string(kTimer2) + R"(", {"direction":"up"}])",
       std::string("Timer with id ") + kTimer2 + " is invalid: unknown variant `up`, expected `countUp` or `countDown`"},
      {"updateNetworkDestination", "[\"" + std::string(kDest) + R"(", {"port":"x"}])",
       std::string("Network destination with id ") + kDest + R"( is invalid: invalid type: string "x", expected u16)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.action) + " " + row.args);
    expect_failure([&](boost::json::value s) { return apply_osc_set_command(row.action, std::move(s), A(row.args)); },
                   show, row.error);
  }
}

TEST(UiActions, MoveListItem) {
  struct Row {
    double from;
    double to;
    const char* after;
  };
  const Row rows[] = {{0, 3, "[2,3,1]"}, {0, 2, "[2,3,1]"}, {3, 0, "[1,2,3]"}, {1.9, 0, "[2,1,3]"},
                      {-1, 0, "[1,2,3]"}, {0, 4, "[1,2,3]"}, {2, 0, "[3,1,2]"}};
  for (const auto& row : rows) {
    auto list = J("[1,2,3]").as_array();
    show_state_ui::move_list_item(list, row.from, row.to);
    EXPECT_EQ(compact(list), row.after) << row.from << " -> " << row.to;
  }
}

TEST(UiActions, CueCategories) {
  const auto show = J(show_fixture());
  auto state = run(show, "createCueCategory", R"([{"shortHand":"Überlänge","color":123,"id":"x","defaultCueExtensions":[]}])");
  const auto& created = state.at("cueCategories").as_array()[2];
  const std::string id(created.at("id").as_string());
  EXPECT_EQ(compact(created), R"({"id":")" + id +
                                  R"(","fullName":"New Category","shortHand":"Überlä","color":"#000000","settings":)"
                                  R"({"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,)"
                                  R"("pageLabelCategory":true},"defaultCueExtensions":[]})");
  EXPECT_TRUE(same_value(J(R"("visible")"), ann(state).at("viewSettings").at("cueCategoryVisibility").at(id)));

  state = run(show, "updateCueCategoryShortName", "[" + q(kCatLx) + R"(, "ABCDEFGH"])");
  EXPECT_TRUE(same_value(J(R"("ABCDEF")"), state.at("cueCategories").as_array()[0].at("shortHand")));
  state = run(show, "moveCueCategory", "[5, 0]");
  EXPECT_TRUE(same_value(show, state));
  state = run(show, "reassignCueCategory", "[[" + q(kCue1) + R"(, "00000000-0000-4000-8000-0000000000FF"], )" + q(kCatSd) + "]");
  EXPECT_TRUE(same_value(J(q(kCatSd)), state.at("cues").as_array()[0].at("cueCategory")));
  state = run(show, "setCueCategoryDefaultExtension", "[" + q(kCatLx) + R"(, "timer", true])");
  state = run(state, "setCueCategoryDefaultExtension", "[" + q(kCatLx) + R"(, "timer", true])");
  EXPECT_EQ(compact(state.at("cueCategories").as_array()[0].at("defaultCueExtensions")), R"(["flag","timer"])");
  state = run(state, "setCueCategoryDefaultExtension", "[" + q(kCatLx) + R"(, "flag", false])");
  EXPECT_EQ(compact(state.at("cueCategories").as_array()[0].at("defaultCueExtensions")), R"(["timer"])");
}

TEST(UiActions, WarningsTimersAndDestinations) {
  const auto show = J(show_fixture());
  auto state = run(show, "ignoreCueWarning", "[" + q(kCue1) + R"(, "obscuredCue"])");
  state = run(state, "ignoreCueWarning", "[" + q(kCue1) + R"(, "obscuredCue"])");
  EXPECT_EQ(compact(state.at("cues").as_array()[0].at("ignoredWarningTypes")), R"(["obscuredCue"])");
  state = run(state, "unignoreCueWarning", "[" + q(kCue1) + R"(, "obscuredCue"])");
  EXPECT_EQ(compact(state.at("cues").as_array()[0].at("ignoredWarningTypes")), "[]");
  state = run(J(R"({"settings":{}})"), "setWarningTypeDisabled", R"(["obscuredCue", false])");
  EXPECT_EQ(compact(state), R"({"settings":{"disabledWarningTypes":[]}})");
  EXPECT_EQ(compact(run(J("{}"), "setWarningTypeDisabled", R"(["obscuredCue", true])")), "{}");

  state = run(show, "createTimerDefinition", R"([{"name":7}])");
  const auto& timer = state.at("settings").at("timers").as_array()[2];
  const std::string timer_id(timer.at("id").as_string());
  EXPECT_EQ(compact(timer), R"({"id":")" + timer_id + R"(","name":"Timer )" + timer_id +
                                R"(","color":"#7033FF","direction":"countUp","startingAt":0,"allowNegative":false})");
  state = run(show, "createNetworkDestination", "[{}]");
  const auto& destination = state.at("settings").at("networkDestinations").as_array()[1];
  const std::string destination_id(destination.at("id").as_string());
  EXPECT_EQ(compact(destination), R"({"id":")" + destination_id + R"(","name":"Destination )" + destination_id +
                                      R"(","ipAddress":null,"port":null})");
  state = run(show, "updateTimerDefinition", "[" + q(kTimer2) + R"(, {"id":"other","name":"X"}])");
  EXPECT_EQ(compact(state.at("settings").at("timers").as_array()[1]),
            std::string(R"({"id":")") + kTimer2 +
                R"(","name":"X","color":"#111111","direction":"countDown","startingAt":60000,"allowNegative":true})");
  state = run(show, "moveTimerDefinition", "[0, 2]");
  EXPECT_TRUE(same_value(J(q(kTimer2)), state.at("settings").at("timers").as_array()[0].at("id")));
}

}  // namespace
}  // namespace wrenfold::transforms
