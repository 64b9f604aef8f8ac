/*
 * Checks the show state actions by running them on small JSON states and comparing exact error
 * texts or the exact compact text of the result. Nearly every case goes through
 * apply_osc_set_command by action name with a JSON argument list; only the list move helper is
 * called directly. The failure tests are tables of rows handed to expect_failure, which also
 * checks that the starting state is left alone. The success tests use run, whose result can be fed
 * into the next call when one action must build on another. Because whole texts are compared,
 * member order and number form (1 or 1.0) are part of what is checked.
 */
#include <string>

#include "common/transforms/show_commands.hpp"
#include "common/transforms/show_state_ui.hpp"
#include "common/transforms/tests/show_fixture.hpp"
#include "common/transforms/tests/transform_test_support.hpp"

namespace wrenfold::transforms::ui_actions_test {
namespace {

using namespace testing;

// Puts an id in quotes for pasting into argument text. Nothing is escaped, so it suits plain ids
// only.
std::string q(const char* id) { return std::string("\"") + id + "\""; }

// Expects success and returns the new state. The given state is const, so a test can start many
// actions from the same one.
boost::json::value run(const boost::json::value& state, std::string_view action, const std::string& args) {
  // Through the command layer, as every caller reaches these actions.
  auto result = apply_osc_set_command(action, state, A(args));
  EXPECT_TRUE(result.ok()) << action << ": " << (result.ok() ? "" : result.error());
  // A failed action gives a null value, and a following at() on it throws, which ends that test
  // after the error text has been reported.
  return result.ok() ? std::move(*result) : boost::json::value();
}

// Returns a reference into the given state, so it must not be used after that state is assigned
// again. A missing user makes at() throw.
const boost::json::value& ann(const boost::json::value& state) { return state.at("userSettingsByUsername").at("ann"); }

// Bad action names and arguments. Names match by exact case, so "addwidget" is unknown. Several
// rows for one action walk through its checks in turn: reassignCueCategory complains about the cue
// list first, and only with an acceptable list, even an empty one, about the new category id.
TEST(UiActions, ErrorTextsOfEveryFailure) {
  const auto show = J(show_fixture());
  struct Row {
    const char* action;
    std::string args;
    std::string error;
  };
  // The rows also pin which check wins. A null widget id passes where 5 does not, and an id
  // already in use is reported although the position and size beside it are empty objects. An
  // upper-case category id ending in C9 appears in the message as c9.
  const Row rows[] = {
      {"addwidget", "[]", "unknown show transform: addwidget"},
      {"noSuchThing", "[]", "unknown show transform: noSuchThing"},
      {"addWidget", R"(["ann", "goButtonPair", null, {}])", "size argument is required"},
      {"addWidget", R"([1, "goButtonPair", null, {}, {}])", "username must be a string"},
      {"addWidget", R"(["ann", "goButtonPair", 5, {}, {}])", "id must be a string"},
      {"addWidget", R"(["ann", "goButtonPair", "nope", {}, {}])", "id must be a valid UUID string"},
      {"addWidget", R"(["ann", "goButtonPair", )" + q(kWidget) + ", {}, {}]",
       std::string("Widget with id ") + kWidget + " already exists"},
      {"deleteWidget", R"(["ann"])", "widgetId argument is required"},
      {"deleteWidget", R"(["ann", "x"])", "widgetId must be a valid UUID string"},
      {"setWidgetSize", R"(["ann", )" + q(kWidget) + "]", "size argument is required"},
      {"setWidgetType", R"(["ann", 5, 1])", "widgetId must be a string"},
      {"setWidgetPosition", R"(["ann", )" + q(kWidget) + "]", "position argument is required"},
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
      {"setCueCategoryVisibility", R"(["ann", )" + q(kCatLx) + "]", "visibility argument is required"},
      {"ignoreCueWarning", "[" + q(kCue1) + "]", "warningType argument is required"},
      {"setWarningTypeDisabled", R"(["obscuredCue"])", "disabled argument is required"},
      {"createTimerDefinition", "[1]", "timer must be an object"},
      {"createNetworkDestination", "[null]", "destination must be an object"},
      {"updateTimerDefinition", "[" + q(kTimer2) + ", []]", "updates must be an object"},
      {"updateNetworkDestination", "[\"x\", {}]", "destinationId must be a valid UUID string"},
      {"moveTimerDefinition", "[]", "fromIndex argument is required"},
      {"claimDefaultUser", "[]", "username argument is required"},
      {"setDocumentWindowState", R"(["ann", "Pdf"])", "windowState argument is required"},
      // The four document window types only, as set_document_window_state_command takes them.
      {"setDocumentWindowState", R"(["ann", "Collaboration", {"x":1,"y":2,"width":3,"height":4,"isOpen":true}])",
       "windowType is invalid: unknown variant `Collaboration`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`"},
      {"setDocumentWindowState", R"(["ann", "pdf", {}])",
       "windowType is invalid: unknown variant `pdf`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`"},
      {"setTableViewZoomLevel", R"(["ann", "2"])", "zoomLevel must be a number"},
      {"setTableViewColumnWidths", R"(["ann", []])", "columnWidths must be an object"},
      {"setActiveSettingsSection", R"(["ann"])", "section argument is required"},
      {"setPerformanceCueFollowMode", R"(["ann", 1])", "mode must be a string"},
      {"setPerformanceCueJumpPosition", R"(["ann"])", "position argument is required"},
      {"setHorizontalSnappingDisabled", R"(["ann", 1])", "disabled must be a boolean"},
      {"setVerticalSnappingDisabled", R"(["ann"])", "disabled argument is required"},
      {"setPdfExportSettings", R"(["ann"])", "settings argument is required"},
      {"setPdfExportSettings", R"(["ann", "x"])", "settings must be an object"},
      {"setCsvExportSettings", R"(["ann"])", "settings argument is required"},
      {"setCsvExportCueListNumber", R"(["ann", 2])", "cueListNumber must be a string"},
      {"setCsvExportSelectedColumns", R"(["ann"])", "selectedColumns argument is required"},
      {"setCsvExportVisibilityOption", R"(["ann"])", "visibilityOption argument is required"},
      {"toggleCsvExportColumn", R"(["ann"])", "column argument is required"},
      {"setCsvExportFormat", R"(["ann"])", "format argument is required"},
  };
  // The ASSERT inside expect_failure returns from that helper only, so one failing row does not
  // stop the rows after it.
  for (const auto& row : rows) {
    // A failure is reported at a line inside the shared helper, so the trace is what tells the
    // row.
    SCOPED_TRACE(std::string(row.action) + " " + row.args);
    // The lambda receives its own duplicate and may move it into the action, while show stays
    // whole for the next row. The arguments are parsed anew on each call.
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
      {"{}", "addWidget", R"(["ann", "goButtonPair", null, {}, {}])", "userSettingsByUsername must be an object"},
      {R"({"userSettingsByUsername":{"ann":[]}})", "resetWidgets", R"(["ann"])", "user settings must be an object"},
      {"{}", "moveCueCategory", "[0, 1]", "show state field 'cueCategories' must be an array"},
      {"{}", "createCueCategory", "[{}]", "show state field 'cueCategories' must be an array"},
      {R"({"cues":{}})", "ignoreCueWarning", R"(["00000000-0000-4000-8000-0000000000a1", "obscuredCue"])",
       "show state field 'cues' must be an array"},
      {"{}", "createTimerDefinition", "[{}]", "settings.timers must be an array"},
      {R"({"settings":{"timers":{}}})", "moveTimerDefinition", "[0, 1]", "settings.timers must be an array"},
      {R"({"settings":{}})", "updateNetworkDestination", R"(["00000000-0000-4000-8000-0000000000d1", {}])",
       "settings.networkDestinations must be an array"},
      {"{}", "setTableViewZoomLevel", R"(["ann", 2])", "userSettingsByUsername must be an object"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.action) + " on " + row.state);
    expect_failure([&](boost::json::value s) { return apply_osc_set_command(row.action, std::move(s), A(row.args)); },
                   J(row.state), row.error);
  }
}

// These values pass the plain argument checks and are refused when read as a record or a named
// variant. The message has two parts: what was being read, such as "Timer with id ...", and then
// the reader's own reason. A change in either part breaks the row.
TEST(UiActions, ErrorTextsWithTheRecordReadersReasons) {
  const auto show = J(show_fixture());
  // Two rows end in this same list. Its order counts, since the texts are compared whole.
  const std::string warning_names =
      "expected one of `duplicateCueNumber`, `unassignedOscDestination`, `cueNumberOutOfOrder`, "
      "`incompatibleLinkedCueExtensions`, `obscuredCue`";
  struct Row {
    const char* action;
    std::string args;
    std::string error;
  };
  // The raw string after an id begins with the quote that closes it, so the first row reads as a
  // list of the kCue1 text and "nope". For the update rows only the changed member is given, and
  // the refusal names the whole record: port "x" fails as "Network destination with id ... is
  // invalid".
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
      {"setCueCategoryVisibility", "[\"ann\", \"" + std::string(kCatLx) + R"(", "sideways"])",
       "visibility is invalid: unknown variant `sideways`, expected one of `visible`, `hidden`, `skipped`"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.action) + " " + row.args);
    expect_failure([&](boost::json::value s) { return apply_osc_set_command(row.action, std::move(s), A(row.args)); },
                   show, row.error);
  }
}

// Apart from the resetWidgets and three-widget steps, each step starts again from show, so the
// counts below do not add up from one step to the next.
TEST(UiActions, WidgetLayouts) {
  const auto show = J(show_fixture());
  // Holds two arguments, position and size, with the comma between them. The layout selector,
  // where given, follows as the sixth argument.
  const std::string place = R"({"x":1,"y":2,"horizontalAnchor":"left","verticalAnchor":"top"}, {"width":3,"height":4})";
  // Two things show in one result: the id sent with E2 is stored as e2, and "widgetsWindow" picks
  // the layout that is empty in the fixture, so the whole layout text can be compared.
  auto state = run(show, "addWidget", R"(["ann", "goButtonPair", "00000000-0000-4000-8000-0000000000E2", )" + place +
                                          R"(, "widgetsWindow"])");
  EXPECT_EQ(compact(ann(state).at("widgetsWindowLayout")),
            R"({"widgets":[{"id":"00000000-0000-4000-8000-0000000000e2","widgetType":"goButtonPair",)"
            R"("position":{"x":1,"y":2,"horizontalAnchor":"left","verticalAnchor":"top"},"size":{"width":3,"height":4}}]})");
  // Another letter case of the selector, or a number, chooses the performance layout.
  state = run(show, "addWidget", R"(["ann", "goButton", null, )" + place + R"(, "WidgetsWindow"])");
  // Two are the fixture's stopwatch and the new button; a widget put in the other layout would
  // leave one here.
  EXPECT_EQ(ann(state).at("performanceLayout").at("widgets").as_array().size(), 2u);
  // A user without settings gets the default settings first, then the widget.
  state = run(show, "addWidget", R"(["bob", "goButton", null, )" + place + ", 7]");
  // The reference points into state, so its checks have to come before state is assigned again.
  const auto& bob = state.at("userSettingsByUsername").at("bob");
  EXPECT_TRUE(bob.as_object().contains("viewSettings"));
  // The new widget is looked up from the end, so the check does not depend on how many widgets the
  // default settings bring.
  EXPECT_TRUE(same_value(J(R"("goButton")"), bob.at("performanceLayout").at("widgets").as_array().back().at("widgetType")));
  // A widget kind that does not exist is refused, and nothing is added.
  expect_failure([&](boost::json::value s) {
    // The id is given here because it is part of the message to compare.
    return apply_osc_set_command("addWidget", std::move(s),
                                 A(R"(["ann", "laser", "00000000-0000-4000-8000-0000000000e3", )" + place + "]"));
  }, show, "Widget with id 00000000-0000-4000-8000-0000000000e3 is invalid: unknown variant `laser`, expected one of "
           "`goButton`, `backButton`, `goButtonPair`, `stopwatch`, `digitalClock`, `nextPageButton`, "
           "`previousPageButton`, `pageButtonPair`, `lastCompleteCue`, `lastCompleteCuesList`, `nextUpcomingCue`, "
           "`nextUpcomingCuesList`, `flaggedCuesList`, `collaborationUsers`, `timerList`, `oscLog`");
  // The size is stored with its numbers as sent: 10 stays an integer and 20.5 a real number.
  state = run(show, "setWidgetSize", "[\"ann\", \"" + std::string(kWidget) + R"(", {"width":10,"height":20.5}])");
  EXPECT_EQ(compact(ann(state).at("performanceLayout").at("widgets").as_array()[0].at("size")), R"({"width":10,"height":20.5})");
  // Unlike a missing position, a position of the wrong kind gets as far as the record reader, so
  // the message names the widget and not the argument.
  expect_failure([&](boost::json::value s) {
    return apply_osc_set_command("setWidgetPosition", std::move(s), A("[\"ann\", \"" + std::string(kWidget) + "\", 5]"));
  }, show, std::string("Widget with id ") + kWidget + " is invalid: invalid type: integer `5`, expected struct WidgetPosition");

  // resetWidgets: a layout that is a string becomes the two default widgets.
  state = run(J(R"({"userSettingsByUsername":{"u":{"performanceLayout":"odd"}}})"), "resetWidgets", R"(["u"])");
  EXPECT_EQ(compact(state),
            R"({"userSettingsByUsername":{"u":{"performanceLayout":{"widgets":[{"id":"00000000-0000-4000-8000-000000000201",)"
            R"("widgetType":"goButtonPair","position":{"horizontalAnchor":"right","verticalAnchor":"bottom","x":330.0,"y":280.0},)"
            R"("size":{"width":300.0,"height":200.0}},{"id":"00000000-0000-4000-8000-000000000202","widgetType":{"stopwatch":)"
            R"({"timerId":"00000000-0000-4000-8000-000000000001"}},"position":{"horizontalAnchor":"right","verticalAnchor":"top",)"
            R"("x":250.0,"y":50.0},"size":{"width":0.0,"height":0.0}}]}}}})");

  // Three widgets: bring the first to the front, then delete every copy of one id.
  auto three = J(R"({"userSettingsByUsername":{"u":{"performanceLayout":{"widgets":[)"
                 R"({"id":"00000000-0000-4000-8000-000000000001"},{"id":"00000000-0000-4000-8000-000000000002"},)"
                 R"({"id":"00000000-0000-4000-8000-000000000001"}]}}}})");
  // The front is the end of the list, so the ids 1, 2, 1 become 2, 1, 1.
  state = run(three, "bringWidgetToFront", R"(["u", "00000000-0000-4000-8000-000000000001"])");
  EXPECT_EQ(compact(state.at("userSettingsByUsername").at("u").at("performanceLayout").at("widgets")),
            R"([{"id":"00000000-0000-4000-8000-000000000002"},{"id":"00000000-0000-4000-8000-000000000001"},)"
            R"({"id":"00000000-0000-4000-8000-000000000001"}])");
  // Starts from three again and not from the reordered state; both copies of id 1 go and only id 2
  // is left.
  state = run(three, "deleteWidget", R"(["u", "00000000-0000-4000-8000-000000000001"])");
  EXPECT_EQ(compact(state.at("userSettingsByUsername").at("u").at("performanceLayout").at("widgets")),
            R"([{"id":"00000000-0000-4000-8000-000000000002"}])");
  // An id that no widget has is not an error: the state comes back unchanged, and the empty size
  // is not complained about.
  EXPECT_TRUE(same_value(three, run(three, "setWidgetSize", R"(["u", "00000000-0000-4000-8000-000000000009", {}])")));
}

// Calls the helper directly with doubles, as indexes come from JSON numbers. A fraction is cut
// off, so 1.9 moves item 1 and gives [2,1,3].
TEST(UiActions, MoveListItem) {
  struct Row {
    double from;
    // May equal the list's length, which means the end: with three items, 0 to 3 and 0 to 2 both
    // give [2,3,1], while 0 to 4 changes nothing.
    double to;
    const char* after;
  };
  // A from of -1 or 3 lies outside the three items and leaves the list as it was, without an
  // error.
  const Row rows[] = {{0, 3, "[2,3,1]"}, {0, 2, "[2,3,1]"}, {3, 0, "[1,2,3]"}, {1.9, 0, "[2,1,3]"},
                      {-1, 0, "[1,2,3]"}, {0, 4, "[1,2,3]"}, {2, 0, "[3,1,2]"}};
  for (const auto& row : rows) {
    // The helper changes the list in place, so each row needs a new one.
    auto list = J("[1,2,3]").as_array();
    show_state_ui::move_list_item(list, row.from, row.to);
    EXPECT_EQ(compact(list), row.after) << row.from << " -> " << row.to;
  }
}

TEST(UiActions, CueCategories) {
  const auto show = J(show_fixture());
  // Members that cannot be used are replaced and not refused: color 123 becomes "#000000" and the
  // missing name "New Category". The short name is cut to six characters, not bytes: "Überlä" is
  // six characters but eight bytes in UTF-8. The empty extension list is a valid choice and is
  // kept.
  auto state = run(show, "createCueCategory", R"([{"shortHand":"Überlänge","color":123,"id":"x","defaultCueExtensions":[]}])");
  const auto& created = state.at("cueCategories").as_array()[2];
  // The id is read from the result and pasted into the expected text, so the test demands no
  // particular value.
  const std::string id(created.at("id").as_string());
  EXPECT_EQ(compact(created), R"({"id":")" + id +
                                  R"(","fullName":"New Category","shortHand":"Überlä","color":"#000000","settings":)"
                                  R"({"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,)"
                                  R"("pageLabelCategory":true},"defaultCueExtensions":[]})");
  // Creating a category also adds it, as visible, to the visibility map ann already has.
  EXPECT_TRUE(same_value(J(R"("visible")"), ann(state).at("viewSettings").at("cueCategoryVisibility").at(id)));

  // The limit of six characters holds for a later change of the short name too.
  state = run(show, "updateCueCategoryShortName", "[" + q(kCatLx) + R"(, "ABCDEFGH"])");
  EXPECT_TRUE(same_value(J(R"("ABCDEF")"), state.at("cueCategories").as_array()[0].at("shortHand")));
  // Index 5 is outside the two categories, so the call succeeds and changes nothing.
  state = run(show, "moveCueCategory", "[5, 0]");
  EXPECT_TRUE(same_value(show, state));
  // The id ending in FF belongs to no cue and is passed over without an error, while the first cue
  // still moves from kCatLx to kCatSd.
  state = run(show, "reassignCueCategory", "[[" + q(kCue1) + R"(, "00000000-0000-4000-8000-0000000000FF"], )" + q(kCatSd) + "]");
  EXPECT_TRUE(same_value(J(q(kCatSd)), state.at("cues").as_array()[0].at("cueCategory")));
  state = run(show, "setCueCategoryDefaultExtension", "[" + q(kCatLx) + R"(, "timer", true])");
  // Runs on the state of the line before, so enabling the same extension twice is seen to leave
  // one entry.
  state = run(state, "setCueCategoryDefaultExtension", "[" + q(kCatLx) + R"(, "timer", true])");
  EXPECT_EQ(compact(state.at("cueCategories").as_array()[0].at("defaultCueExtensions")), R"(["flag","timer"])");
  state = run(state, "setCueCategoryDefaultExtension", "[" + q(kCatLx) + R"(, "flag", false])");
  EXPECT_EQ(compact(state.at("cueCategories").as_array()[0].at("defaultCueExtensions")), R"(["timer"])");
  // An unknown category leaves the state as it was, even with a visibility no reader accepts.
  EXPECT_TRUE(same_value(show, run(show, "setCueCategoryVisibility",
                                   R"(["ann", "00000000-0000-4000-8000-0000000000ff", "sideways"])")));
  // Replaces the "hidden" that the fixture has for this category.
  state = run(show, "setCueCategoryVisibility", "[\"ann\", " + q(kCatSd) + R"(, "skipped"])");
  EXPECT_TRUE(same_value(J(R"("skipped")"), ann(state).at("viewSettings").at("cueCategoryVisibility").at(kCatSd)));
}

TEST(UiActions, WarningsTimersAndDestinations) {
  const auto show = J(show_fixture());
  auto state = run(show, "ignoreCueWarning", "[" + q(kCue1) + R"(, "obscuredCue"])");
  // Must start from state, not show: the second call proves that a warning already ignored is not
  // listed twice.
  state = run(state, "ignoreCueWarning", "[" + q(kCue1) + R"(, "obscuredCue"])");
  EXPECT_EQ(compact(state.at("cues").as_array()[0].at("ignoredWarningTypes")), R"(["obscuredCue"])");
  state = run(state, "unignoreCueWarning", "[" + q(kCue1) + R"(, "obscuredCue"])");
  EXPECT_EQ(compact(state.at("cues").as_array()[0].at("ignoredWarningTypes")), "[]");
  // With settings present the missing list is created, even when the call only enables a type.
  // Without settings, as in the {} case below, nothing is created and the call still succeeds.
  state = run(J(R"({"settings":{}})"), "setWarningTypeDisabled", R"(["obscuredCue", false])");
  EXPECT_EQ(compact(state), R"({"settings":{"disabledWarningTypes":[]}})");
  EXPECT_EQ(compact(run(J("{}"), "setWarningTypeDisabled", R"(["obscuredCue", true])")), "{}");

  // The name 7 is not text, so the timer gets a name made from its id, and the other members get
  // their defaults. Index 2 follows the fixture's two timers.
  state = run(show, "createTimerDefinition", R"([{"name":7}])");
  const auto& timer = state.at("settings").at("timers").as_array()[2];
  const std::string timer_id(timer.at("id").as_string());
  EXPECT_EQ(compact(timer), R"({"id":")" + timer_id + R"(","name":"Timer )" + timer_id +
                                R"(","color":"#7033FF","direction":"countUp","startingAt":0,"allowNegative":false})");
  // An empty object is enough: the name is made from the id, and address and port stay null until
  // set.
  state = run(show, "createNetworkDestination", "[{}]");
  const auto& destination = state.at("settings").at("networkDestinations").as_array()[1];
  const std::string destination_id(destination.at("id").as_string());
  EXPECT_EQ(compact(destination), R"({"id":")" + destination_id + R"(","name":"Destination )" + destination_id +
                                      R"(","ipAddress":null,"port":null})");
  // The update is merged into the stored timer: the name changes, the untouched members keep their
  // values and places, and the "id" in the update is ignored, so references to the timer stay
  // valid.
  state = run(show, "updateTimerDefinition", "[" + q(kTimer2) + R"(, {"id":"other","name":"X"}])");
  EXPECT_EQ(compact(state.at("settings").at("timers").as_array()[1]),
            std::string(R"({"id":")") + kTimer2 +
                R"(","name":"X","color":"#111111","direction":"countDown","startingAt":60000,"allowNegative":true})");
  // With two timers, 2 equals the length and means the end, so the first timer goes last and
  // kTimer2 comes first.
  state = run(show, "moveTimerDefinition", "[0, 2]");
  EXPECT_TRUE(same_value(J(q(kTimer2)), state.at("settings").at("timers").as_array()[0].at("id")));
}

TEST(UiActions, UserSettings) {
  // Claiming a show that has no default user takes over the "__default__" settings.
  auto state = run(J(R"({"userSettingsByUsername":{"__default__":{"a":1}}})"), "claimDefaultUser", R"(["  Ann\u3000"])");
  EXPECT_EQ(compact(state), R"({"userSettingsByUsername":{"Ann":{"a":1}},"root":{"defaultUsername":"Ann"}})");
  // A second claim by the same user changes nothing.
  EXPECT_TRUE(same_value(state, run(state, "claimDefaultUser", R"(["Ann"])")));
  // A later user does not take over the default: Bob gets a copy of Ann's settings, and
  // defaultUsername stays Ann.
  state = run(state, "claimDefaultUser", R"(["Bob"])");
  EXPECT_EQ(compact(state), R"({"userSettingsByUsername":{"Ann":{"a":1},"Bob":{"a":1}},"root":{"defaultUsername":"Ann"}})");
  // A name of spaces alone is empty once trimmed; the state is returned unchanged and no error is
  // given.
  EXPECT_EQ(compact(run(J("{}"), "claimDefaultUser", R"(["   "])")), "{}");

  // The user starts with no settings, so each text below shows exactly what one action creates,
  // including defaults beside the value set.
  const auto users = J(R"({"userSettingsByUsername":{"u":{}}})");
  auto u = [](const boost::json::value& s) { return compact(s.at("userSettingsByUsername").at("u")); };
  // A zoom level that is set is stored as a real number, 50.0, while the default written beside
  // new column widths is the integer 1.
  EXPECT_EQ(u(run(users, "setTableViewZoomLevel", R"(["u", 50])")),
            R"({"viewSettings":{"tableViewOptions":{"zoomLevel":50.0,"columnWidths":{}}}})");
  EXPECT_EQ(u(run(users, "setTableViewColumnWidths", R"(["u", {"a":1}])")),
            R"({"viewSettings":{"tableViewOptions":{"zoomLevel":1,"columnWidths":{"a":1}}}})");
  // The window type is checked against a list of names, but the state object is stored as given,
  // here with a made-up member.
  EXPECT_EQ(u(run(users, "setDocumentWindowState", R"(["u", "Pdf", {"w":1}])")),
            R"({"viewSettings":{"documentWindowStates":{"Pdf":{"w":1}}}})");
  // A section that is not text is stored as null and not refused.
  EXPECT_EQ(u(run(users, "setActiveSettingsSection", R"(["u", 3])")), R"({"activeSettingsSection":null})");
  // The position is held between 0 and 1: 1.5 becomes 1.0 and -2 becomes 0.0. Text is not read as
  // a number, so "0.5" gives 0.0.
  EXPECT_EQ(u(run(users, "setPerformanceCueJumpPosition", R"(["u", 1.5])")), R"({"performanceCueJumpPosition":1.0})");
  EXPECT_EQ(u(run(users, "setPerformanceCueJumpPosition", R"(["u", -2])")), R"({"performanceCueJumpPosition":0.0})");
  EXPECT_EQ(u(run(users, "setPerformanceCueJumpPosition", R"(["u", "0.5"])")), R"({"performanceCueJumpPosition":0.0})");
  EXPECT_EQ(u(run(users, "setPerformanceCueFollowMode", R"(["u", "pageByPage"])")),
            R"({"performanceCueFollowMode":"pageByPage"})");
  // An unknown mode leaves the state as it was, and no entry for the new user "v" appears.
  EXPECT_EQ(compact(run(users, "setPerformanceCueFollowMode", R"(["v", "nope"])")), compact(users));
  EXPECT_EQ(u(run(users, "setVerticalSnappingDisabled", R"(["u", true])")), R"({"disableVerticalSnapping":true})");
  // "no" is not a boolean, so the default true is used, and the two missing members are filled in.
  EXPECT_EQ(u(run(users, "setPdfExportSettings", R"(["u", {"includeOnlyVisibleCues":"no"}])")),
            R"({"pdfExportSettings":{"printWithCues":"landscapePages","includeOnlyVisibleCues":true,"generateTitlePage":true}})");
}

TEST(UiActions, CsvExportSettings) {
  const auto users = J(R"({"userSettingsByUsername":{"u":{}}})");
  auto csv = [](const boost::json::value& s) { return compact(s.at("userSettingsByUsername").at("u").at("csvExportSettings")); };
  // The unknown column is dropped, the repeat of "notes" is written once, and the order given is
  // kept. Setting the columns also creates the rest of the export settings with their defaults.
  EXPECT_EQ(csv(run(users, "setCsvExportSelectedColumns", R"(["u", ["notes", "cueNumber", "nope", "notes"]])")),
            R"({"format":"standardTable","standardTable":{"selectedColumns":["notes","cueNumber"],"visibilityOption":"allCues"},)"
            R"("etcEos":{"cueListNumber":"1","visibilityOption":"allCues"}})");
  // The format has to be set before the visibility option, which goes to the section of the
  // current format: here etcEos gets "onlyVisibleCues" and standardTable keeps "allCues".
  auto state = run(users, "setCsvExportFormat", R"(["u", "etcEos"])");
  state = run(state, "setCsvExportVisibilityOption", R"(["u", "onlyVisibleCues"])");
  state = run(state, "setCsvExportCueListNumber", R"(["u", "7"])");
  EXPECT_EQ(csv(state),
            R"({"format":"etcEos","standardTable":{"selectedColumns":["cueNumber","category","notes","description","pageNumber"],)"
            R"("visibilityOption":"allCues"},"etcEos":{"cueListNumber":"7","visibilityOption":"onlyVisibleCues"}})");
  // An unknown column changes nothing; not even default export settings are created.
  EXPECT_EQ(compact(run(users, "toggleCsvExportColumn", R"(["u", "nope"])")), compact(users));
}

// The columns are written in the order the user chose them: a column ticked comes last, the known
// columns once each, and a list with every column unticked stays empty. Stored settings (also in
// the older layout, also with repeats) are read as they are.
TEST(UiActions, CsvExportColumnsKeepTheirOrder) {
  struct Case {
    const char* name;
    // Null means the user starts without any export settings.
    const char* stored;  // csvExportSettings as a file holds them
    // Run in order, each on the state the one before returned.
    std::vector<std::pair<const char*, const char*>> actions;
    const char* columns;
  };
  // With nothing stored, a toggle starts from all five columns: taking out "cueNumber" leaves
  // four, and toggling it again puts it after "pageNumber". An empty list is different from a
  // missing one: [] stays empty, while a standardTable without selectedColumns gets all five.
  const std::vector<Case> cases = {
      {"a ticked column comes last", nullptr, {{"setCsvExportSelectedColumns", R"(["u", ["cueNumber", "notes"]])"}, {"toggleCsvExportColumn", R"(["u", "category"])"}},
       R"(["cueNumber","notes","category"])"},
      {"an unticked column leaves", nullptr, {{"setCsvExportSelectedColumns", R"(["u", ["cueNumber", "notes"]])"}, {"toggleCsvExportColumn", R"(["u", "notes"])"}},
       R"(["cueNumber"])"},
      {"unticked and ticked again moves to the end", nullptr, {{"toggleCsvExportColumn", R"(["u", "cueNumber"])"}, {"toggleCsvExportColumn", R"(["u", "cueNumber"])"}},
       R"(["category","notes","description","pageNumber","cueNumber"])"},
      {"ticking one with none ticked selects that one", nullptr, {{"setCsvExportSelectedColumns", R"(["u", []])"}, {"toggleCsvExportColumn", R"(["u", "notes"])"}},
       R"(["notes"])"},
      {"the last one unticked leaves none, also on a change of format", nullptr,
       {{"setCsvExportSelectedColumns", R"(["u", ["notes"]])"}, {"toggleCsvExportColumn", R"(["u", "notes"])"}, {"setCsvExportFormat", R"(["u", "etcEos"])"}},
       R"([])"},
      {"a stored order is kept, repeats once",
       R"({"format":"standardTable","standardTable":{"selectedColumns":["notes","cueNumber","notes"]},"etcEos":{}})", {{"toggleCsvExportColumn", R"(["u", "pageNumber"])"}},
       R"(["notes","cueNumber","pageNumber"])"},
      {"the older layout's order is kept", R"({"selectedColumns":["notes","category"],"visibilityOption":"allCues"})", {{"toggleCsvExportColumn", R"(["u", "cueNumber"])"}}, R"(["notes","category","cueNumber"])"},
      {"given settings keep their order", nullptr,
       {{"setCsvExportSettings", R"(["u", {"format":"standardTable","standardTable":{"selectedColumns":["pageNumber","nope","notes","pageNumber"]},"etcEos":{}}])"}},
       R"(["pageNumber","notes"])"},
      {"given settings in the current layout with no columns keep none", nullptr,
       {{"setCsvExportSettings", R"(["u", {"format":"etcEos","standardTable":{"selectedColumns":[]},"etcEos":{}}])"}},
       R"([])"},
      {"given settings without a column list get all five", nullptr,
       {{"setCsvExportSettings", R"(["u", {"format":"etcEos","standardTable":{},"etcEos":{}}])"}},
       R"(["cueNumber","category","notes","description","pageNumber"])"},
      {"given settings of the older layout with no columns keep none", nullptr,
       {{"setCsvExportSettings", R"(["u", {"selectedColumns":[],"visibilityOption":"onlyVisibleCues"}])"}}, R"([])"},
  };
  for (const auto& c : cases) {
    // The test for null comes first because adding a null pointer to a string is undefined.
    const std::string user = c.stored ? std::string(R"({"csvExportSettings":)") + c.stored + "}" : "{}";
    auto state = J(R"({"userSettingsByUsername":{"u":)" + user + "}}");
    for (const auto& [action, args] : c.actions) state = run(state, action, args);
    // The columns are read from standardTable in every case, also after a change to etcEos and for
    // settings stored in the older layout, so this also checks that the older layout is brought
    // into the current one.
    EXPECT_EQ(compact(state.at("userSettingsByUsername").at("u").at("csvExportSettings").at("standardTable").at("selectedColumns")), c.columns)
        << c.name;
  }
}

}  // namespace
}  // namespace wrenfold::transforms::ui_actions_test
