/*
 * Runs the show commands through apply_osc_set_command and checks both the states they produce and
 * the exact texts of their refusals. Three tables cover refusals: bad arguments on a good show,
 * states of the wrong shape, and reasons that come from the record readers. The later tests start
 * from one fixture show and follow a command's effects into cues, categories, timers, destinations
 * and user settings. Where member order matters they compare printed JSON text, and otherwise they
 * compare values.
 */
#include <string>

#include "common/transforms/show_commands.hpp"
#include "common/transforms/tests/show_fixture.hpp"
#include "common/transforms/tests/transform_test_support.hpp"

namespace wrenfold::transforms::show_commands_test {
namespace {

using namespace testing;

// The state is taken by const reference and copied into the command, so a test can start several
// commands from the same show. A refusal records a failure and returns null, on which a later at()
// throws.
boost::json::value run(const boost::json::value& state, std::string_view command, const std::string& args) {
  auto result = apply_osc_set_command(command, state, A(args));
  EXPECT_TRUE(result.ok()) << command << ": " << (result.ok() ? "" : result.error());
  return result.ok() ? std::move(*result) : boost::json::value();
}

// Quotes without escaping, which is enough for the plain ids of the fixture but not for text that
// holds quotes or backslashes.
std::string q(const char* id) { return std::string("\"") + id + "\""; }

// Lists the cueNumber texts and not the ids, in array order with a space after each, so cues 1 and
// 2 read "1 2 ". The expected texts need that last space.
std::string cue_ids(const boost::json::value& state) {
  std::string out;
  for (const auto& cue : state.at("cues").as_array()) out += std::string(cue.at("cueNumber").as_string()) + " ";
  return out;
}

// Each row is refused on the same well-formed show, so the reason lies in the arguments. The rows
// also fix which fault is named first: an addCue with only a cueNumber names cueCategory out of
// several missing members, and a setCue without an id but with a bad cueDescription names the
// description, not the id.
TEST(ShowCommands, ErrorTextsOfEveryFailure) {
  const auto show = J(show_fixture());
  // The members addCue requires, without an id. The member ignoredWarningTypes must stay last: one
  // row cuts the text off at it to get a payload that lacks just that member.
  const std::string add_cue_base = std::string(R"("cueNumber":"9","cueCategory":")") + kCatLx +
      R"(","cueNotes":null,"cueDestination":null,"cuePosition":{"x":1,"y":2,"page":1},"cueDescription":"",)"
      R"("cueExtensions":[],"ignoredWarningTypes":[])";
  // The members args and error are std::string because many rows join in fixture ids; a const char
  // pointer to such a temporary would dangle.
  struct Row {
    const char* command;
    std::string args;
    std::string error;
  };
  // A cue position is checked in two steps. Pages of 1.5, 2.0 and -1 fail the shape check, so even
  // a whole number written as a float is refused; page 0 passes it and gets the page text. A
  // coordinate of 1e39 is finite as a double but above the largest 32-bit float, about 3.4e38, and
  // is refused as not finite. A cueId in a destination does not excuse a malformed pagePosition
  // beside it. The id rows show that set needs a known id and add an unused one.
  const Row rows[] = {
      {"setCue", "[]", "OSC set payload must be a JSON object"},
      {"addCue", R"(["x"])", "OSC set payload must be a JSON object"},
      {"setTimer", "[[]]", "OSC set payload must be a JSON object"},
      {"setCue", R"([{}])", "id must be a string"},
      {"deleteCue", R"([{"id":7}])", "id must be a string"},
      {"addTimer", R"([{"name":"a","color":"b","direction":"countUp","startingAt":0,"allowNegative":false,"id":5}])",
       "id must be a string"},
      {"setCue", R"([{"id":"0000000000004000800000000000000a1"}])", "id must be a valid UUID string"},
      {"addCue", R"([{"cueNumber":"1"}])", "cueCategory is required for an add request"},
      {"addCue", "[{" + add_cue_base.substr(0, add_cue_base.rfind(",\"ignored")) + "}]",
       "ignoredWarningTypes is required for an add request"},
      {"addTimer", R"([{"name":"a","color":"b","direction":"countUp","startingAt":0}])",
       "allowNegative is required for an add request"},
      {"addCueCategory", R"([{"fullName":"a"}])", "shortHand is required for an add request"},
      {"addNetworkDestination", R"([{"name":"a","ipAddress":null}])", "port is required for an add request"},
      {"setCue", R"([{"id":")" + std::string(kCue1) + R"(","cueNumber":null}])", "cueNumber must be a string"},
      {"setCue", R"([{"cueDescription":5}])", "cueDescription must be a string"},
      {"setCue", R"([{"cueNotes":false}])", "cueNotes must be a string or null"},
      {"setCue", R"([{"cueCategory":"LX"}])", "cueCategory must be a string"},
      {"setCue", R"([{"cuePosition":{"x":1,"y":2,"page":1.5}}])",
       "cuePosition must be an object with numeric x and y and a positive integer page"},
      {"setCue", R"([{"cuePosition":{"x":1,"y":2,"page":2.0}}])",
       "cuePosition must be an object with numeric x and y and a positive integer page"},
      {"setCue", R"([{"cuePosition":{"x":1,"y":2,"page":-1}}])",
       "cuePosition must be an object with numeric x and y and a positive integer page"},
      {"setCue", R"([{"cuePosition":{"x":1,"page":1}}])",
       "cuePosition must be an object with numeric x and y and a positive integer page"},
      {"setCue", R"([{"cuePosition":{"x":1e39,"y":2,"page":1}}])", "cuePosition coordinates must be finite numbers"},
      {"setCue", R"([{"cuePosition":{"x":1,"y":2,"page":0}}])", "cuePosition.page must be a positive integer"},
      {"setCue", R"([{"cueDestination":{}}])",
       "cueDestination must be null, an object with pagePosition/highlightPosition, or an object with cueId"},
      {"setCue", R"([{"cueDestination":{"cueId":")" + std::string(kCue2) + R"(","pagePosition":"here"}}])",
       "cueDestination.pagePosition is malformed"},
      {"setCue", R"([{"cueDestination":{"pagePosition":{"x":-1e40,"y":2,"page":1}}}])",
       "cueDestination.pagePosition coordinates must be finite numbers"},
      {"setCue", R"([{"cueDestination":{"pagePosition":{"x":1,"y":2,"page":0}}}])",
       "cueDestination.pagePosition.page must be a positive integer"},
      {"setCue", R"([{"cueDestination":{"pagePosition":{"x":1,"y":2,"page":1},"highlightPosition":{"x":1,"y":1e39,"page":1}}}])",
       "cueDestination.highlightPosition coordinates must be finite numbers"},
      {"setCue", R"([{"cueDestination":{"pagePosition":{"x":1,"y":2,"page":1},"highlightPosition":{"x":1,"y":2,"page":0}}}])",
       "cueDestination.highlightPosition.page must be a positive integer"},
      {"setCue", R"([{"cueDestinationShape":"square"}])", "cueDestinationShape must be \"none\" or \"circle\""},
      {"setCue", R"([{"cueDestinationShape":null}])", "cueDestinationShape must be \"none\" or \"circle\""},
      {"setCue", R"([{"cueDestinationStrikethrough":"yes"}])", "cueDestinationStrikethrough must be a boolean"},
      {"deleteCues", R"(["a"])", "cueIds must be an array"},
      {"deleteCues", "[]", "cueIds must be an array"},
      {"deleteCues", R"([["a", 1]])", "cueIds must contain strings"},
      {"setCue", R"([{"id":"00000000-0000-4000-8000-00000000ffff"}])",
       "Cue with id 00000000-0000-4000-8000-00000000ffff was not found"},
      {"addCue", "[{" + add_cue_base + R"(,"id":")" + kCue2 + R"("}])",
       std::string("Cue with id ") + kCue2 + " already exists"},
      {"setTimer", R"([{"id":"00000000-0000-4000-8000-00000000ffff"}])",
       "Timer with id 00000000-0000-4000-8000-00000000ffff was not found"},
      {"addCueCategory", R"([{"fullName":"a","shortHand":"b","color":"c","settings":{},"defaultCueExtensions":[],"id":")" +
           std::string(kCatSd) + R"("}])",
       std::string("Cue category with id ") + kCatSd + " already exists"},
      {"setNetworkDestination", R"([{"id":")" + std::string(kCue1) + R"("}])",
       std::string("Network destination with id ") + kCue1 + " was not found"},
      {"setVisibility", R"([5, {}])", "username must be a string"},
      {"setVisibility", R"(["ann"])", "OSC set payload must be a JSON object"},
      {"setVisibility", R"(["ann", {"categoryId":5,"visibility":"visible"}])", "categoryId is required"},
      {"setVisibility", R"(["ann", {"categoryId":"x"}])", "visibility is required"},
      {"setDisplaySettingsForUser", R"([null, {}])", "username must be a string"},
      {"setDisplaySettingsForUser", R"(["ann", 3])", "OSC set payload must be a JSON object"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.args);
    // The command is wrapped in a function that takes its state by value, so expect_failure can be
    // handed the shared show for row after row.
    expect_failure([&](boost::json::value s) { return apply_osc_set_command(row.command, std::move(s), A(row.args)); },
                   show, row.error);
  }
}

// Here the arguments are acceptable and the state is at fault. A missing container is treated like
// one of the wrong type: {} and {"cues":5} alike have no cues array to edit. The commands refuse
// such a state and do not build the missing parts.
TEST(ShowCommands, ErrorTextsThatDependOnTheStateShape) {
  struct Row {
    const char* state;
    const char* command;
    std::string args;
    const char* error;
  };
  // A payload of just an id is enough for the set and delete commands to get past their argument
  // checks and reach the state.
  const std::string id = R"({"id":"00000000-0000-4000-8000-000000000009"})";
  // The lookup passes over list entries that are not objects: a plain string equal to the wanted
  // id is no match, and the object after it is found. That object has only an id, so it then fails
  // as a cue, category or timer record. Expected texts ending in a colon and a space leave the
  // reader's reason open.
  const Row rows[] = {
      {"{}", "setCue", "[" + id + "]", "Show state field 'cues' must be an array"},
      {R"({"cueCategories":{}})", "setCueCategory", "[" + id + "]", "Show state field 'cueCategories' must be an array"},
      {R"({"cues":[]})", "deleteCueCategory", "[" + id + "]", "Show state field 'cueCategories' must be an array"},
      {R"({"settings":[]})", "setTimer", "[" + id + "]", "settings must be an object"},
      {"{}", "deleteTimer", "[" + id + "]", "settings must be an object"},
      {"{}", "setWarnings", "[{}]", "settings must be an object"},
      {"{}", "setGlobalSettings", "[{}]", "settings must be an object"},
      {"{}", "deleteNetworkDestination", "[" + id + "]", "settings must be an object"},
      {R"({"settings":{}})", "addTimer", R"([{"name":"a","color":"b","direction":"countUp","startingAt":0,"allowNegative":false}])",
       "timers must be an array"},
      {R"({"settings":{"timers":5}})", "deleteTimer", "[" + id + "]", "timers must be an array"},
      {R"({"settings":{}})", "setNetworkDestination", "[" + id + "]", "networkDestinations must be an array"},
      {R"({"cues":[{"id":"00000000-0000-4000-8000-000000000009"}]})", "setCue", "[" + id + "]",
       "Cue with id 00000000-0000-4000-8000-000000000009 is invalid: "},
      {R"({"cues":["00000000-0000-4000-8000-000000000009",{"id":"00000000-0000-4000-8000-000000000009"}]})", "setCue",
       "[" + id + "]", "Cue with id 00000000-0000-4000-8000-000000000009 is invalid: "},
      {R"({"cueCategories":[{"id":"00000000-0000-4000-8000-000000000009"},1]})", "setCueCategory", "[" + id + "]",
       "Cue category with id 00000000-0000-4000-8000-000000000009 is invalid: "},
      {R"({"settings":{"timers":[7,{"id":"00000000-0000-4000-8000-000000000009"}]}})", "setTimer", "[" + id + "]",
       "Timer with id 00000000-0000-4000-8000-000000000009 is invalid: "},
      {R"({"cues":[{"id":"00000000-0000-4000-8000-000000000009"}]})", "setCue", "[" + id + "]",
       "Cue with id 00000000-0000-4000-8000-000000000009 is invalid: "},
      {R"({"userSettingsByUsername":[]})", "setVisibility", R"(["ann", {"categoryId":"x","visibility":"hidden"}])",
       "userSettingsByUsername must be an object"},
      {"{}", "setDisplaySettingsForUser", R"(["ann", {}])", "userSettingsByUsername must be an object"},
      {R"({"userSettingsByUsername":{"ann":1}})", "setVisibility", R"(["ann", {"categoryId":"x","visibility":"hidden"}])",
       "user settings must be an object"},
      {R"({"userSettingsByUsername":{"ann":{"viewSettings":"x"}}})", "setDisplaySettingsForUser", R"(["ann", {}])",
       "viewSettings must be an object"},
      {R"({"userSettingsByUsername":{"ann":{"viewSettings":{"cueCategoryVisibility":[]}}}})", "setVisibility",
       R"(["ann", {"categoryId":"x","visibility":"hidden"}])", "cueCategoryVisibility must be an object"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " on " + row.state);
    auto state = J(row.state);
    // Printed before the command and compared after it, so a refusal that changed the caller's
    // state would show up, a change of member order included.
    const std::string before = compact(state);
    auto result = apply_osc_set_command(row.command, state, A(row.args));
    // An accepted command is noted as a failure and the row left, because there is no error to
    // read; the remaining rows still run.
    if (result.ok()) {
      ADD_FAILURE() << "succeeded";
      continue;
    }
    // Compares only as many characters as the expected text has, so a row may give the start of a
    // message and leave out the reason after it.
    EXPECT_EQ(result.error().substr(0, std::string(row.error).size()), row.error);
    EXPECT_EQ(compact(state), before);
  }
}

// The command puts its own prefix before the reason given by the record reader: a member is called
// malformed, a warnings list or a record invalid. The texts are compared in full, so a change of
// wording in a reader shows up here.
TEST(ShowCommands, ErrorTextsWithTheRecordReadersReasons) {
  const auto show = J(show_fixture());
  // Leaves out ignoredWarningTypes so that the addCue row can supply null for it. Null counts as
  // given, so the refusal is about its type and not about a missing member.
  const std::string new_cue = std::string(R"("cueNumber":"9","cueCategory":")") + kCatLx +
      R"(","cueNotes":null,"cueDestination":null,"cuePosition":{"x":1,"y":2,"page":1},"cueDescription":"",)"
      R"("cueExtensions":[])";
  // The list of known warning types as it stands in the reader's message; a new type has to be
  // added here in the same order.
  const std::string warning_names =
      "expected one of `duplicateCueNumber`, `unassignedOscDestination`, `cueNumberOutOfOrder`, "
      "`incompatibleLinkedCueExtensions`, `obscuredCue`";
  struct Row {
    const char* command;
    std::string args;
    std::string error;
  };
  // An unknown member such as flavour is no fault, and neither is a cue number like 1a: that row
  // fails only on its extension, where flagged is missing. For setCueCategory and addTimer the
  // whole record is read after the merge, so the message names the record's id and not the member.
  const Row rows[] = {
      {"setCue", R"([{"cueExtensions":[{"laser":{}}]}])",
       "cueExtensions is malformed: unknown variant `laser`, expected one of `flag`, `timer`, `osc`, `clock`"},
      {"setCue", R"([{"cueExtensions":5}])", "cueExtensions is malformed: invalid type: integer `5`, expected a sequence"},
      {"setCue", R"([{"ignoredWarningTypes":["loud"]}])",
       "ignoredWarningTypes is malformed: unknown variant `loud`, " + warning_names},
      {"addCue", "[{" + new_cue + R"(,"ignoredWarningTypes":null}])",
       "ignoredWarningTypes is malformed: invalid type: null, expected a sequence"},
      {"setCue", R"([{"id":")" + std::string(kCue1) + R"(","flavour":"odd","cueNumber":"1a","cueExtensions":[{"flag":{}}]}])",
       "cueExtensions is malformed: missing field `flagged`"},
      {"setCue", R"([{"id":")" + std::string(kCue1) + R"(","cueDestination":{"cueId":")" + kCue2 + R"("},"cueNotes":5}])",
       "cueNotes must be a string or null"},
      {"setWarnings", R"([{"disabledWarningTypes":["obscuredCue","x"]}])",
       "disabledWarningTypes is invalid: unknown variant `x`, " + warning_names},
      {"setGlobalSettings", R"([{"cueScale":"big"}])", R"(settings are invalid: invalid type: string "big", expected f64)"},
      {"addTimer",
       R"([{"name":"a","color":"b","direction":"sideways","startingAt":0,"allowNegative":false,"id":"00000000-0000-4000-8000-0000000000b9"}])",
       "Timer with id 00000000-0000-4000-8000-0000000000b9 is invalid: unknown variant `sideways`, expected `countUp` or `countDown`"},
      {"setCueCategory", "[{\"id\":\"" + std::string(kCatLx) + R"(","settings":{"arrowsHidden":"x"}}])",
       std::string("Cue category with id ") + kCatLx + R"( is invalid: invalid type: string "x", expected a boolean)"},
      {"setCue", "[{\"id\":\"" + std::string(kCue2) + R"(","cueCategory":"{00000000-0000-4000-8000-0000000000C2}"}])", ""},
      {"setVisibility", R"(["ann", {"categoryId":"c","visibility":"sideways"}])",
       "visibility is invalid: unknown variant `sideways`, expected one of `visible`, `hidden`, `skipped`"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.args);
    if (row.error.empty()) {  // accepted: the category text in braces reads as a UUID
      EXPECT_TRUE(apply_osc_set_command(row.command, show, A(row.args)).ok());
      continue;
    }
    expect_failure([&](boost::json::value s) { return apply_osc_set_command(row.command, std::move(s), A(row.args)); },
                   show, row.error);
  }
}

// Sorting is tied to cuePosition being in the payload. An edit of another member keeps the array
// order as it is, even when that order is not the one the positions call for.
TEST(ShowCommands, SetCueMergesAndSortsOnlyWhenPositionIsGiven) {
  const auto show = J(show_fixture());
  // Only cueNotes: no reorder even when the array is out of order.
  auto shuffled = show;
  auto& cues = shuffled.at("cues").as_array();
  // Turns the order 1 2 3 into 3 2 1, so that a sort which should not happen would be visible.
  std::swap(cues[0], cues[2]);
  auto notes = run(shuffled, "setCue", R"([{"id":")" + std::string(kCue1) + R"(","cueNotes":null,"extra":1}])");
  EXPECT_EQ(cue_ids(notes), "3 2 1 ");
  // After the swap cue 1 sits at index 2. The member extra is not part of a cue, yet it is merged
  // in and kept.
  EXPECT_TRUE(same_value(J("1"), notes.at("cues").as_array()[2].at("extra")));
  // Moving cue 3 to page 1 sorts the whole array.
  auto moved = run(shuffled, "setCue", R"([{"id":")" + std::string(kCue3) + R"(","cuePosition":{"x":0,"y":1,"page":1}}])");
  // Cue 3 now stands on page 1 after cue 1 and ahead of cue 2. Cues 1 and 2 changed places as
  // well, although the payload named neither: the sort covers the whole array and does not just
  // move the edited cue.
  EXPECT_EQ(cue_ids(moved), "1 3 2 ");
  // Only an id: unchanged, id upper case and in braces is read canonically.
  auto same = run(show, "setCue", R"([{"id":"{00000000-0000-4000-8000-0000000000A2}"}])");
  // The id in the payload is in braces and upper case. Had it been stored as written, the cue's id
  // would differ from the fixture's and this comparison would fail.
  EXPECT_TRUE(same_value(show, same));
}

// The result is compared as text, which fixes member order too. Payload members keep their order,
// and the two the payload left out, cueDestinationShape and cueDestinationStrikethrough, are added
// at the end as "none" and false.
TEST(ShowCommands, AddCueWorkedExample) {
  auto state = J(R"({"cues":[]})");
  state = run(state, "addCue",
              std::string(R"([{"cueNumber":"5","cueCategory":"{00000000-0000-4000-8000-0000000000C1}","cueNotes":"n",)"
                          R"("cueDestination":null,"cuePosition":{"x":1.5,"y":20,"page":2},"cueDescription":"d",)"
                          R"("cueExtensions":[],"ignoredWarningTypes":[],"id":"00000000-0000-4000-8000-0000000000AA"}])"));
  // The category text is stored as given; the id canonically, in the payload's place.
  EXPECT_EQ(compact(state),
            R"({"cues":[{"cueNumber":"5","cueCategory":"{00000000-0000-4000-8000-0000000000C1}","cueNotes":"n",)"
            R"("cueDestination":null,"cuePosition":{"x":1.5,"y":20,"page":2},"cueDescription":"d","cueExtensions":[],)"
            R"("ignoredWarningTypes":[],"id":"00000000-0000-4000-8000-0000000000aa","cueDestinationShape":"none",)"
            R"("cueDestinationStrikethrough":false}]})");
}

// Each deletion starts again from the fixture show and is followed into the places that refer to
// the deleted record. How a reference is dropped differs: a cue destination becomes null, a
// timer's extension and widget are removed, and an osc extension stays but loses its destination.
TEST(ShowCommands, DeletionsFollowReferences) {
  const auto show = J(show_fixture());
  auto state = run(show, "deleteCue", R"([{"id":"00000000-0000-4000-8000-0000000000A1"}])");
  EXPECT_EQ(cue_ids(state), "2 3 ");
  // With cue 1 gone, index 1 holds cue 3, whose destination pointed at cue 1. It is set to null so
  // that it does not lead to a cue that no longer exists.
  EXPECT_TRUE(state.at("cues").as_array()[1].at("cueDestination").is_null());
  // deleteCues uses ids as given: the upper-case text deletes nothing.
  EXPECT_TRUE(same_value(show, run(show, "deleteCues", R"([["00000000-0000-4000-8000-0000000000A1"]])")));
  EXPECT_TRUE(same_value(show, run(show, "deleteCues", "[[]]")));
  // Cues given together go in one call, leaving cue 1; the ids here are in the stored spelling,
  // which deleteCues needs.
  EXPECT_EQ(cue_ids(run(show, "deleteCues", "[[" + q(kCue2) + "," + q(kCue3) + "]]")), "1 ");

  state = run(show, "deleteCueCategory", "[{\"id\":" + q(kCatLx) + "}]");
  // Deleting the category takes its cue 1 with it, and the next line shows that cue 3's link to
  // that cue is cleared just as after deleteCue.
  EXPECT_EQ(cue_ids(state), "2 3 ");
  EXPECT_TRUE(state.at("cues").as_array()[1].at("cueDestination").is_null());
  EXPECT_EQ(state.at("cueCategories").as_array().size(), 1u);
  // The visibility entry is taken out by swap removal: the last member moves into its place.
  EXPECT_EQ(compact(state.at("userSettingsByUsername").at("ann").at("viewSettings")),
            std::string(R"({"cueCategoryVisibility":{")") + kCatSd + R"(":"hidden"}})");

  state = run(show, "deleteTimer", "[{\"id\":" + q(kTimer2) + "}]");
  EXPECT_EQ(state.at("settings").at("timers").as_array().size(), 1u);
  // Cue 1 had three extensions, flag, timer and osc. The timer one is taken out whole and the
  // other two keep their order, so osc moves from index 2 to index 1.
  EXPECT_EQ(compact(state.at("cues").as_array()[0].at("cueExtensions")),
            std::string(R"([{"flag":{"flagged":true,"note":null}},{"osc":{"sendString":"/go","networkDestinationId":")") + kDest + R"("}}])");
  // The widget that showed the deleted timer leaves the user's layout, while the layout itself
  // stays with an empty widgets list.
  EXPECT_EQ(compact(state.at("userSettingsByUsername").at("ann").at("performanceLayout")), R"({"widgets":[]})");
  // The default timer cannot be deleted, whatever the letter case.
  EXPECT_TRUE(same_value(show, run(show, "deleteTimer", R"([{"id":"00000000-0000-4000-8000-000000000001"}])")));

  state = run(show, "deleteNetworkDestination", "[{\"id\":" + q(kDest) + "}]");
  EXPECT_EQ(compact(state.at("settings").at("networkDestinations")), "[]");
  // Still index 2: the osc extension keeps its place and its sendString, and only
  // networkDestinationId becomes null.
  EXPECT_EQ(compact(state.at("cues").as_array()[0].at("cueExtensions").as_array()[2]),
            R"({"osc":{"sendString":"/go","networkDestinationId":null}})");
}

// Set commands merge into the record at its place in the list and add commands append at the end.
// Each run starts from the fixture show again, so the indexes used here do not build on one
// another.
TEST(ShowCommands, TimersCategoriesAndDestinations) {
  const auto show = J(show_fixture());
  auto state = run(show, "setTimer", "[{\"id\":" + q(kTimer2) + R"(,"name":"Renamed","runtime":{"running":true}}])");
  // The payload's runtime member is not stored in the timer definition, unlike the unknown member
  // that setCue keeps. Members the payload did not give, such as color and startingAt, are
  // unchanged.
  EXPECT_EQ(compact(state.at("settings").at("timers").as_array()[1]),
            std::string(R"({"id":")") + kTimer2 +
                R"(","name":"Renamed","color":"#111111","direction":"countDown","startingAt":60000,"allowNegative":true})");
  state = run(show, "addNetworkDestination",
              R"([{"name":"Sound","ipAddress":"::1","port":9000,"id":"00000000-0000-4000-8000-0000000000d2"}])");
  EXPECT_EQ(compact(state.at("settings").at("networkDestinations").as_array()[1]),
            R"({"name":"Sound","ipAddress":"::1","port":9000,"id":"00000000-0000-4000-8000-0000000000d2"})");
  state = run(show, "setCueCategory", "[{\"id\":" + q(kCatSd) + R"(,"fullName":"Audio"}])");
  EXPECT_EQ(std::string(state.at("cueCategories").as_array()[1].at("fullName").as_string()), "Audio");
  // A new id is made when the payload gives none or null.
  state = run(show, "addTimer", R"([{"name":"a","color":"b","direction":"countUp","startingAt":0,"allowNegative":false,"id":null}])");
  // A reference into state, so state must not be assigned again while it is in use. The fixture
  // has two timers, which makes index 2 the new one.
  const auto& added = state.at("settings").at("timers").as_array()[2];
  EXPECT_EQ(added.at("id").as_string().size(), 36u);
  // In the 8-4-4-4-12 form of a UUID, index 14 is the first digit of the third group (8 + 1 + 4 +
  // 1 = 14). It gives the version, and 4 means a random UUID.
  EXPECT_EQ(added.at("id").as_string()[14], '4');
}

// An empty setWarnings payload changes nothing, while a given list becomes the disabled types. The
// user commands then write to different places: visibility goes under viewSettings, and a layout
// sent with display settings goes beside it.
TEST(ShowCommands, WarningsSettingsAndUsers) {
  const auto show = J(show_fixture());
  EXPECT_TRUE(same_value(show, run(show, "setWarnings", "[{}]")));
  auto state = run(show, "setWarnings", R"([{"disabledWarningTypes":["obscuredCue"]}])");
  EXPECT_EQ(compact(state.at("settings").at("disabledWarningTypes")), R"(["obscuredCue"])");
  // The category id "c" is neither a UUID nor a category of the show, and it is accepted as a key
  // all the same.
  state = run(show, "setVisibility", std::string(R"(["bob", {"categoryId":"c","visibility":"skipped"}])"));
  EXPECT_TRUE(same_value(J(R"("skipped")"), state.at("userSettingsByUsername").at("bob").at("viewSettings")
                                                 .at("cueCategoryVisibility").at("c")));
  state = run(show, "setDisplaySettingsForUser",
              R"(["ann", {"currentWindow":"table","performanceLayout":{"widgets":[]}}])");
  const auto& ann = state.at("userSettingsByUsername").at("ann");
  EXPECT_TRUE(same_value(J(R"("table")"), ann.at("viewSettings").at("currentWindow")));
  // The payload mixed a view member with a layout. The layout must not end up in viewSettings, and
  // the next line finds it in the user's own record.
  EXPECT_FALSE(ann.at("viewSettings").as_object().contains("performanceLayout"));
  EXPECT_EQ(compact(ann.at("performanceLayout")), R"({"widgets":[]})");
}

// Earlier builds stored the collaboration window's place among a user's window states: a user
// whose view still holds it takes new display settings, and a payload that brings it is refused.
TEST(ShowCommands, DisplaySettingsBesideAnEarlierCollaborationWindowState) {
  // One complete window state, reused for the different window names so that the rows differ only
  // in the name that is accepted or refused.
  const std::string place = R"({"x":1,"y":2,"width":300,"height":200,"isOpen":true})";
  const auto state = J(R"({"userSettingsByUsername":{"ann":{"viewSettings":{"documentWindowStates":{"Collaboration":)" +
                       place + R"(,"Pdf":)" + place + "}}}}}");
  // The member result holds either outcome: text after "ok: " is the stored view settings, and
  // anything else is a refusal.
  struct Row {
    std::string payload;
    const char* result;  // ann's view settings after the command, or the refusal
  };
  // In the first row the stored Collaboration state survives, since the payload does not touch
  // documentWindowStates. In the second the payload's map replaces the stored one whole, so both
  // Collaboration and Pdf are gone. A payload that brings Collaboration is refused for the name
  // even when its value is 5, and with the same wording as an unknown name such as Chat.
  const Row rows[] = {
      {R"({"zoomLevel":2})",
       R"(ok: {"documentWindowStates":{"Collaboration":{"x":1,"y":2,"width":300,"height":200,"isOpen":true},)"
       R"("Pdf":{"x":1,"y":2,"width":300,"height":200,"isOpen":true}},"zoomLevel":2})"},
      {R"({"documentWindowStates":{"Widgets":)" + place + "}}",
       R"(ok: {"documentWindowStates":{"Widgets":{"x":1,"y":2,"width":300,"height":200,"isOpen":true}}})"},
      {R"({"documentWindowStates":{"Collaboration":)" + place + "}}",
       "view settings are invalid: unknown variant `Collaboration`, expected one of `Pdf`, `Widgets`, `OscLog`, "
       "`OutgoingOscLog`"},
      {R"({"documentWindowStates":{"Collaboration":5,"Pdf":)" + place + "}}",
       "view settings are invalid: unknown variant `Collaboration`, expected one of `Pdf`, `Widgets`, `OscLog`, "
       "`OutgoingOscLog`"},
      {R"({"documentWindowStates":{"Chat":)" + place + "}}",
       "view settings are invalid: unknown variant `Chat`, expected one of `Pdf`, `Widgets`, `OscLog`, "
       "`OutgoingOscLog`"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.payload);
    auto result = apply_osc_set_command("setDisplaySettingsForUser", state, A(R"(["ann", )" + row.payload + "]"));
    // Folding both outcomes into one text lets a single comparison cover them, and a row that ends
    // the wrong way prints what came back instead of reading a missing result or error.
    const std::string got =
        result ? "ok: " + compact(result->at("userSettingsByUsername").at("ann").at("viewSettings")) : result.error();
    EXPECT_EQ(got, row.result);
  }
}

}  // namespace
}  // namespace wrenfold::transforms::show_commands_test
