/*
 * Pins down how user settings, view settings, widget layouts and export settings are read from
 * JSON and written back. Most tests are tables of input, expected outcome and, where a parsed
 * value ends differently from the text, a second outcome. An outcome is "ok: " followed by the
 * exact JSON written back, or an error message. The expected output is assembled from the default
 * texts at the top, with single parts replaced, so a change to a default or to the order of keys
 * shows up in many rows at once.
 */
#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"
#include "common/views/user_settings.hpp"

namespace wrenfold {
namespace {

// Compared as exact text, so key order and number form count: the layout's float coordinates are
// written as 330.0, not 330. Built from the button pair and the stopwatch of the default timer,
// whose size is left at zero.
const std::string kDefaultWidgets =
    R"({"widgets":[{"id":"00000000-0000-4000-8000-000000000201","widgetType":"goButtonPair","position":{"horizontalAnchor":"right","verticalAnchor":"bottom","x":330.0,"y":280.0},"size":{"width":300.0,"height":200.0}},)"
    R"({"id":"00000000-0000-4000-8000-000000000202","widgetType":{"stopwatch":{"timerId":"00000000-0000-4000-8000-000000000001"}},"position":{"horizontalAnchor":"right","verticalAnchor":"top","x":250.0,"y":50.0},"size":{"width":0.0,"height":0.0}}]})";
// "zoomLevel":1.0 occurs twice here, once for the view and once inside tableViewOptions. A
// replacement has to name enough of the text around it to hit the right one.
const std::string kDefaultView =
    R"({"currentWindow":"pdf","zoomLevel":1.0,"tableViewOptions":{"zoomLevel":1.0,"columnWidths":{}},"documentWindowStates":{},"cueCategoryVisibility":{},"showViewMode":"editMode"})";
const std::string kDefaultPdf = R"({"printWithCues":"landscapePages","includeOnlyVisibleCues":true,"generateTitlePage":true})";
// Rows below turn this into the etcEos variant with replace(11, 13, "etcEos"): {"format":" takes
// 11 characters and standardTable the next 13. Changing the start of this text breaks them.
const std::string kDefaultCsv =
    R"({"format":"standardTable","standardTable":{"selectedColumns":["cueNumber","category","notes","description","pageNumber"],"visibilityOption":"allCues"},"etcEos":{"cueListNumber":"1","visibilityOption":"allCues"}})";

// Gives the whole written form of a UserSettings whose only varying parts are the view settings
// and the widgets window. The remaining keys hold their defaults, with both snapping flags false.
std::string user_out(const std::string& view, const std::string& widgets_window) {
  return "ok: {\"viewSettings\":" + view + ",\"performanceLayout\":" + kDefaultWidgets +
         ",\"widgetsWindowLayout\":" + widgets_window + ",\"pdfExportSettings\":" + kDefaultPdf +
         ",\"csvExportSettings\":" + kDefaultCsv +
         R"(,"disableHorizontalSnapping":false,"disableVerticalSnapping":false,"performanceCueFollowMode":"alwaysFollow","performanceCueJumpPosition":0.0,"activeSettingsSection":null})";
}

std::string view_out(const std::string& from, const std::string& to) {
  std::string s = kDefaultView;
  // Replaces the first match and leaves the rest alone. The searched text must occur in
  // kDefaultView: find would otherwise return npos and replace would throw std::out_of_range,
  // ending the test with an exception instead of a readable mismatch.
  s.replace(s.find(from), from.size(), to);
  return "ok: " + s;
}

TEST(UserSettingsTest, DefaultsAndRequiredKeys) {
  // These two keys are required, so rows about other keys carry them along to get past the
  // missing-field errors.
  const std::string snapping = R"("disableHorizontalSnapping":false,"disableVerticalSnapping":false)";
  // With both flags absent the error names the horizontal one, the first of the two. A
  // viewSettings of null or [1,2] falls back to the default view, while an unknown follow mode is
  // an error. Without a widgetsWindowLayout key the widgets window reads as empty, yet a missing
  // performanceLayout gets the default widgets.
  json::expect_record_cases<UserSettings>({
      {"{" + snapping + "}", user_out(kDefaultView, R"({"widgets":[]})"), ""},
      {"{}", "missing field `disableHorizontalSnapping`", ""},
      {R"({"disableHorizontalSnapping":false})", "missing field `disableVerticalSnapping`", ""},
      {R"({"viewSettings":null,)" + snapping + "}", user_out(kDefaultView, R"({"widgets":[]})"), ""},
      {R"({"viewSettings":[1,2],)" + snapping + "}", user_out(kDefaultView, R"({"widgets":[]})"), ""},
      {R"({"performanceCueFollowMode":"sometimes",)" + snapping + "}",
       "unknown variant `sometimes`, expected one of `manualScrolling`, `jumpWhenOffScreen`, `pageByPage`, "
       "`alwaysFollow`",
       ""},
  });
  // Freshly built defaults differ from defaults filled in while reading: here the widgets window
  // also holds the default widgets, where the first row above expects an empty list.
  EXPECT_EQ("ok: " + json::write_json_text(default_user_settings()), user_out(kDefaultView, kDefaultWidgets));
  EXPECT_EQ(default_user_settings_by_username().size(), 1u);
  // The single starting entry is stored under this reserved name, so the key is checked as well as
  // the count.
  EXPECT_EQ(default_user_settings_by_username().begin()->first, "__default__");
}

// Leniency covers the record as a whole and absent keys, not bad contents. Input that is not an
// object, such as null, [] or 5, gives the default view, but a key that is present with null is
// mostly an error; widgetsWindowState is the exception.
TEST(ViewSettingsTest, LenientReading) {
  // A repeated key keeps its later value, even inside tableViewOptions, where 2 then 4 gives 4.0.
  // Errors follow the record's field order, not the input's: with showViewMode 1 and currentWindow
  // 2, the message is about 2. Window x may be negative, width may not. The older
  // widgetsWindowState becomes a closed Widgets entry, but when documentWindowStates already has
  // one it is ignored, even if it holds 5. UUID keys are written in lower case and sorted, so the
  // id ending in 101 precedes the one given as 10A.
  json::expect_record_cases<ViewSettings>({
      {"null", "ok: " + kDefaultView, ""},
      {"[]", "ok: " + kDefaultView, ""},
      {"5", "ok: " + kDefaultView, ""},
      {"\"s\"", "ok: " + kDefaultView, ""},
      {"{}", "ok: " + kDefaultView, ""},
      {R"({"zoomLevel":2,"other":[}]})", "expected value", "unparsable: expected value"},
      {R"({"zoomLevel":2,"other":{"a":1}})", view_out(R"("zoomLevel":1.0,"tableV)", R"("zoomLevel":2.0,"tableV)"), ""},
      {R"({"zoomLevel":null})", "invalid type: null, expected f64", ""},
      {R"({"zoomLevel":"2"})", "invalid type: string \"2\", expected f64", ""},
      {R"({"zoomLevel":2,"zoomLevel":3})", view_out(R"("zoomLevel":1.0,"tableV)", R"("zoomLevel":3.0,"tableV)"), ""},
      {R"({"tableViewOptions":null})", "invalid type: null, expected struct TableViewOptions", ""},
      {R"({"documentWindowStates":null})", "invalid type: null, expected a map", ""},
      {R"({"cueCategoryVisibility":null})", "invalid type: null, expected a map", ""},
      {R"({"showViewMode":null})", "invalid type: null, expected string or map", ""},
      {R"({"tableViewOptions":{"zoomLevel":2,"zoomLevel":4}})",
       view_out(R"("tableViewOptions":{"zoomLevel":1.0)", R"("tableViewOptions":{"zoomLevel":4.0)"), ""},
      {R"({"currentWindow":null})", "invalid type: null, expected string or map", ""},
      {R"({"currentWindow":{"table":null}})", view_out(R"("pdf")", R"("table")"), ""},
      {R"({"currentWindow":"Table"})", "unknown variant `Table`, expected `pdf` or `table`", ""},
      {R"({"showViewMode":1,"currentWindow":2})", "invalid type: integer `2`, expected string or map", ""},
      {R"({"documentWindowStates":{"pdf":{"x":1,"y":2,"width":3,"height":4,"isOpen":true}}})",
       "unknown variant `pdf`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`", ""},
      {R"({"documentWindowStates":{"Pdf":{"x":-1,"y":2,"width":3,"height":4,"isOpen":true}}})",
       view_out(R"("documentWindowStates":{})", R"("documentWindowStates":{"Pdf":{"x":-1,"y":2,"width":3,"height":4,"isOpen":true}})"),
       ""},
      {R"({"documentWindowStates":{"Pdf":{"x":1,"y":2,"width":-3,"height":4,"isOpen":true}}})",
       "invalid value: integer `-3`, expected u32", ""},
      {R"({"documentWindowStates":{"Pdf":{"x":1.5,"y":2,"width":3,"height":4,"isOpen":true}}})",
       "invalid type: floating point `1.5`, expected i32", ""},
      {R"({"widgetsWindowState":{"x":10,"y":20,"width":300,"height":200}})",
       view_out(R"("documentWindowStates":{})", R"("documentWindowStates":{"Widgets":{"x":10,"y":20,"width":300,"height":200,"isOpen":false}})"),
       ""},
      {R"({"widgetsWindowState":null})", "ok: " + kDefaultView, ""},
      {R"({"widgetsWindowState":{"x":10}})", "missing field `y`", ""},
      {R"({"documentWindowStates":{"Widgets":{"x":1,"y":2,"width":3,"height":4,"isOpen":true}},"widgetsWindowState":5})",
       view_out(R"("documentWindowStates":{})", R"("documentWindowStates":{"Widgets":{"x":1,"y":2,"width":3,"height":4,"isOpen":true}})"),
       ""},
      {R"({"cueCategoryVisibility":{"00000000-0000-4000-8000-00000000010A":"hidden","00000000-0000-4000-8000-000000000101":{"skipped":null}}})",
       view_out(R"("cueCategoryVisibility":{})",
                R"("cueCategoryVisibility":{"00000000-0000-4000-8000-000000000101":"skipped","00000000-0000-4000-8000-00000000010a":"hidden"})"),
       ""},
      {R"({"cueCategoryVisibility":{"x":"hidden"}})", "UUID parsing failed: invalid character: found `x` at 1", ""},
      {R"({"tableViewOptions":{"columnWidths":{"a":1}}})", "missing field `zoomLevel`", ""},
      {R"({"tableViewOptions":{"zoomLevel":2,"columnWidths":{"b":1,"a":2.5}}})", "invalid type: floating point `2.5`, expected u32", ""},
      {R"({"tableViewOptions":{"zoomLevel":2,"columnWidths":{"b":1,"a":2}}})",
       view_out(R"("tableViewOptions":{"zoomLevel":1.0,"columnWidths":{}})", R"("tableViewOptions":{"zoomLevel":2.0,"columnWidths":{"a":2,"b":1}})"),
       ""},
  });
}

// Earlier builds stored the collaboration window's place among the window states: that entry is
// dropped, whatever it holds, and every other setting reads as before; any other unknown window
// type stays an error.
TEST(ViewSettingsTest, EarlierCollaborationWindowStateIsDropped) {
  // A complete, valid window state, so rows that drop it do so because of the key it stands under
  // and not because of its contents.
  const std::string place = R"({"x":1,"y":2,"width":3,"height":4,"isOpen":true})";
  const std::string states = R"("documentWindowStates":{})";
  // The name is matched exactly: "collaboration" in lower case stays an unknown variant, and the
  // error's list of names does not offer the dropped one. Dropping it hides nothing else, since a
  // Pdf entry with x 1.5 beside it still fails, and a sequence in place of the map is refused.
  // Entries are written by name, so OscLog comes out before Pdf although it was given after it.
  json::expect_record_cases<ViewSettings>({
      {R"({"documentWindowStates":{"Collaboration":)" + place + "}}", "ok: " + kDefaultView, ""},
      {R"({"documentWindowStates":{"Collaboration":5}})", "ok: " + kDefaultView, ""},
      {R"({"zoomLevel":2,"documentWindowStates":{"Pdf":)" + place + R"(,"Collaboration":)" + place +
           R"(,"OscLog":)" + place + "}}",
       view_out(R"("zoomLevel":1.0,"tableViewOptions":{"zoomLevel":1.0,"columnWidths":{}},"documentWindowStates":{})",
                R"("zoomLevel":2.0,"tableViewOptions":{"zoomLevel":1.0,"columnWidths":{}},"documentWindowStates":{"OscLog":)" +
                    place + R"(,"Pdf":)" + place + "}"),
       ""},
      // The older widgets-window geometry still fills in the missing Widgets entry.
      {R"({"documentWindowStates":{"Collaboration":)" + place + R"(},"widgetsWindowState":{"x":10,"y":20,"width":300,"height":200}})",
       view_out(states, R"("documentWindowStates":{"Widgets":{"x":10,"y":20,"width":300,"height":200,"isOpen":false}})"), ""},
      {R"({"documentWindowStates":{"collaboration":)" + place + "}}",
       "unknown variant `collaboration`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`", ""},
      {R"({"documentWindowStates":{"Collaboration":)" + place + R"(,"Chat":)" + place + "}}",
       "unknown variant `Chat`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`", ""},
      {R"({"documentWindowStates":{"Collaboration":)" + place + R"(,"Pdf":{"x":1.5,"y":2,"width":3,"height":4,"isOpen":true}}})",
       "invalid type: floating point `1.5`, expected i32", ""},
      {R"({"documentWindowStates":[1]})", "invalid type: sequence, expected a map", ""},
  });
  // In a user's settings as the show file holds them.
  auto user = json::read_json_text<UserSettings>(
      R"({"viewSettings":{"showViewMode":"performanceMode","documentWindowStates":{"Collaboration":)" + place +
      R"(,"Widgets":)" + place + R"(}},"disableHorizontalSnapping":true,"disableVerticalSnapping":false})");
  // Must stop the test on failure, because the lines below dereference the result.
  ASSERT_TRUE(user.ok()) << user.error();
  EXPECT_EQ(user->viewSettings.showViewMode, ShowViewMode::performanceMode);
  // The whole map is compared, which shows both that Widgets kept its five values and that no
  // other entry was left behind.
  EXPECT_EQ(user->viewSettings.documentWindowStates,
            (std::map<DocumentWindowType, DocumentWindowState>{{DocumentWindowType::Widgets, {1, 2, 3, 4, true}}}));
  EXPECT_TRUE(user->disableHorizontalSnapping);
  // Writing the settings back must not bring the dropped entry back either.
  EXPECT_EQ(json::write_json_text(*user).find("Collaboration"), std::string::npos);
}

TEST(PerformanceLayoutTest, WidgetsAndTypes) {
  // Uses the array forms of position and size on purpose; the expected output spells them out as
  // objects, so each row built on it also checks that conversion.
  const std::string go = R"({"id":"w1","widgetType":"goButton","position":["left","top",20,20],"size":[150,60]})";
  const std::string go_out = R"({"id":"w1","widgetType":"goButton","position":{"horizontalAnchor":"left","verticalAnchor":"top","x":20.0,"y":20.0},"size":{"width":150.0,"height":60.0}})";
  // Swaps the widget type in a copy of the sample and wraps the widget in a layout. The 10 is the
  // length of "goButton" with its two quotes, and the same count is used when the expected output
  // is edited below.
  auto with_type = [&](const std::string& t) {
    std::string s = go;
    s.replace(s.find("\"goButton\""), 10, t);
    return "{\"widgets\":[" + s + "]}";
  };
  // A record may be an array of its fields in order, so [[]] is a layout with an empty widget list
  // while [] lacks its one element. An unknown key such as "z" is ignored, but a fifth element in
  // a widget array is an error. UUIDs may come in braces and upper case and are written plain and
  // lower case. With x given twice, text fails on the duplicate, whereas a parsed value holds one
  // x and fails on the missing horizontalAnchor instead.
  json::expect_record_cases<PerformanceLayout>({
      {R"({"widgets":[]})", R"(ok: {"widgets":[]})", ""},
      {"[[]]", R"(ok: {"widgets":[]})", ""},
      {"{}", "missing field `widgets`", ""},
      {"[]", "invalid length 0, expected struct PerformanceLayout with 1 element", ""},
      {"null", "invalid type: null, expected struct PerformanceLayout", ""},
      {"{\"widgets\":[" + go + "]}", "ok: {\"widgets\":[" + go_out + "]}", ""},
      {with_type(R"({"goButton":null})"), "ok: {\"widgets\":[" + go_out + "]}", ""},
      {with_type(R"({"goButton":1})"), "invalid type: integer `1`, expected unit", ""},
      {with_type(R"("stopwatch")"), "invalid type: unit variant, expected newtype variant", ""},
      {with_type(R"({"stopwatch":{"timerId":"{00000000-0000-4000-8000-00000000000A}"}})"),
       "ok: {\"widgets\":[" +
           std::string(go_out).replace(go_out.find("\"goButton\""), 10,
                                       R"({"stopwatch":{"timerId":"00000000-0000-4000-8000-00000000000a"}})") +
           "]}",
       ""},
      {with_type(R"({"stopwatch":{"timerId":5}})"), "invalid type: integer `5`, expected a formatted UUID string", ""},
      {with_type(R"({"oscLog":{"mode":"outgoing"}})"),
       "ok: {\"widgets\":[" + std::string(go_out).replace(go_out.find("\"goButton\""), 10, R"({"oscLog":{"mode":"outgoing"}})") + "]}",
       ""},
      {with_type(R"({"oscLog":{"mode":"incoming"},"stopwatch":{"timerId":"00000000-0000-4000-8000-000000000001"}})"),
       "expected value", "invalid value: map, expected map with a single key"},
      {with_type(R"("clock")"),
       "unknown variant `clock`, expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, "
       "`digitalClock`, `nextPageButton`, `previousPageButton`, `pageButtonPair`, `lastCompleteCue`, "
       "`lastCompleteCuesList`, `nextUpcomingCue`, `nextUpcomingCuesList`, `flaggedCuesList`, "
       "`collaborationUsers`, `timerList`, `oscLog`",
       ""},
      {R"({"widgets":[{"id":"w1","widgetType":"goButton","position":{"horizontalAnchor":"left","verticalAnchor":"top","x":1},"size":[1,1]}]})",
       "missing field `y`", ""},
      {R"({"widgets":[{"id":"w1","widgetType":"goButton","position":{"horizontalAnchor":"Left"},"size":[1,1]}]})",
       "unknown variant `Left`, expected `left` or `right`", ""},
      {R"({"widgets":[{"id":"w1","widgetType":"goButton","position":{"x":1,"x":2},"size":[1,1]}]})",
       "duplicate field `x`", "missing field `horizontalAnchor`"},
      {R"({"widgets":[{"id":"w1","widgetType":"goButton","position":["left","top",20,20],"size":[150,60],"z":1}]})",
       "ok: {\"widgets\":[" + go_out + "]}", ""},
      {R"({"widgets":[["w1","goButton",["left","top",20,20],[150,60]]]})", "ok: {\"widgets\":[" + go_out + "]}", ""},
      {R"({"widgets":[["w1","goButton",["left","top",20,20],[150,60],1]]})", "trailing characters",
       "invalid length 5, expected fewer elements in array"},
      {R"({"widgets":[{"id":"w1","widgetType":"goButton","position":["left","top",20,20],"size":{"width":1}}]})",
       "missing field `height`", ""},
  });
  // Ties the built defaults to the same text that the user settings rows expect, including the
  // stopwatch's size of 0.0.
  EXPECT_EQ("ok: " + json::write_json_text(default_performance_layout()), "ok: " + kDefaultWidgets);
}

TEST(PerformanceLayoutTest, WidgetCheckNamesTheWidget) {
  // Complete except for size, so the one thing the check can complain about is known.
  auto without_size = json::parse_json_text(R"({"id":"w1","widgetType":"goButton","position":["left","top",20,20]})");
  ASSERT_TRUE(without_size.ok());
  const auto checked = validate_widget_value(*without_size, "Widget", "w1");
  ASSERT_FALSE(checked.ok());
  // The full message is compared because it has to tell which widget failed: kind, then id, then
  // the reader's own error.
  EXPECT_EQ(checked.error(), "Widget with id w1 is invalid: missing field `size`");
  // A copy, so adding the size leaves the parsed original as it was.
  auto whole = *without_size;
  // Whole numbers in array form are accepted for the float width and height.
  whole.as_object()["size"] = boost::json::array{150, 60};
  EXPECT_TRUE(validate_widget_value(whole, "Widget", "w1").ok());
  // The value itself is left as it was given: the array forms are not rewritten.
  EXPECT_TRUE(whole.at("position").is_array());
}

TEST(ExportSettingsTest, PdfAndCsv) {
  // Unlike the CSV settings, this record fills in no defaults: a missing generateTitlePage is an
  // error, and an array must have all three elements. An unknown key "x" is ignored, and an option
  // may be given as {"none":null}, which is written back as "none".
  json::expect_record_cases<PdfExportSettings>({
      {kDefaultPdf, "ok: " + kDefaultPdf, ""},
      {R"({"printWithCues":"none","includeOnlyVisibleCues":false})", "missing field `generateTitlePage`", ""},
      {R"({"printWithCues":{"none":null},"includeOnlyVisibleCues":false,"generateTitlePage":false,"x":[1]})",
       R"(ok: {"printWithCues":"none","includeOnlyVisibleCues":false,"generateTitlePage":false})", ""},
      {R"(["none",false])", "invalid length 2, expected struct PdfExportSettings with 3 elements", ""},
  });
  // The default column list, expected wherever the input names no columns.
  const std::string all = R"(["cueNumber","category","notes","description","pageNumber"])";
  // Without a format, the record that is present decides: etcEos alone selects etcEos, while
  // standardTable alone or both together select standardTable. A missing record takes the
  // visibility of the one given, so onlyVisibleCues in etcEos also appears in standardTable. An
  // empty object has none of the current keys and is read as the older layout, hence the missing
  // selectedColumns. An empty column list is kept, not replaced by the default. The columns in the
  // duplicate errors count from the start of the whole text: 64 is where the second
  // "cueListNumber" key ends.
  json::expect_record_cases<CsvExportSettings>({
      {R"({"format":"etcEos"})", "ok: " + std::string(kDefaultCsv).replace(11, 13, "etcEos"), ""},
      {R"({"etcEos":{"cueListNumber":"12","visibilityOption":"onlyVisibleCues"}})",
       R"(ok: {"format":"etcEos","standardTable":{"selectedColumns":)" + all +
           R"(,"visibilityOption":"onlyVisibleCues"},"etcEos":{"cueListNumber":"12","visibilityOption":"onlyVisibleCues"}})",
       ""},
      {R"({"standardTable":{"selectedColumns":["notes"]}})",
       R"(ok: {"format":"standardTable","standardTable":{"selectedColumns":["notes"],"visibilityOption":"allCues"},"etcEos":{"cueListNumber":"1","visibilityOption":"allCues"}})",
       ""},
      {R"({"standardTable":{},"etcEos":{}})", "ok: " + kDefaultCsv, ""},
      {R"({"selectedColumns":["description","cueNumber"],"visibilityOption":"onlyVisibleCues"})",
       R"(ok: {"format":"standardTable","standardTable":{"selectedColumns":["description","cueNumber"],"visibilityOption":"onlyVisibleCues"},"etcEos":{"cueListNumber":"1","visibilityOption":"onlyVisibleCues"}})",
       ""},
      {R"([["notes"],"allCues"])",
       R"(ok: {"format":"standardTable","standardTable":{"selectedColumns":["notes"],"visibilityOption":"allCues"},"etcEos":{"cueListNumber":"1","visibilityOption":"allCues"}})",
       ""},
      {"{}", "missing field `selectedColumns`", ""},
      {R"({"format":null})", "invalid type: null, expected string or map", ""},
      {R"({"format":"standardTable","etcEos":{"cueListNumber":12}})", "invalid type: integer `12`, expected a string", ""},
      {"\"x\"", "invalid type: string \"x\", expected struct CsvExportSettings", ""},
      {R"({"standardTable":{"selectedColumns":["Notes"]}})",
       "unknown variant `Notes`, expected one of `cueNumber`, `category`, `notes`, `description`, `pageNumber`", ""},
      {R"({"standardTable":{"selectedColumns":[]}})",
       R"(ok: {"format":"standardTable","standardTable":{"selectedColumns":[],"visibilityOption":"allCues"},"etcEos":{"cueListNumber":"1","visibilityOption":"allCues"}})",
       ""},
      {R"({"format":"standardTable","format":"etcEos"})", "ok: " + std::string(kDefaultCsv).replace(11, 13, "etcEos"), ""},
      // A key repeated inside a per-format record fails in text; a value holds the later one.
      {R"({"format":"etcEos","etcEos":{"cueListNumber":"1","cueListNumber":"2"}})",
       "duplicate field `cueListNumber` at line 1 column 64",
       R"(ok: {"format":"etcEos","standardTable":{"selectedColumns":)" + all +
           R"(,"visibilityOption":"allCues"},"etcEos":{"cueListNumber":"2","visibilityOption":"allCues"}})"},
      {R"({"standardTable":{"visibilityOption":"allCues","visibilityOption":"onlyVisibleCues"}})",
       "duplicate field `visibilityOption` at line 1 column 65",
       R"(ok: {"format":"standardTable","standardTable":{"selectedColumns":)" + all +
           R"(,"visibilityOption":"onlyVisibleCues"},"etcEos":{"cueListNumber":"1","visibilityOption":"onlyVisibleCues"}})"},
      // A per-format record given twice: the later one counts, whatever the earlier holds.
      {R"({"etcEos":{"cueListNumber":"1","cueListNumber":"2"},"etcEos":{"cueListNumber":"3"}})",
       R"(ok: {"format":"etcEos","standardTable":{"selectedColumns":)" + all +
           R"(,"visibilityOption":"allCues"},"etcEos":{"cueListNumber":"3","visibilityOption":"allCues"}})",
       ""},
  });
}

}  // namespace
}  // namespace wrenfold
