/*
 * Checks the readers of the V0_12 generations and the step that carries a V0_12_2 show into the
 * current schema. JSON literals go through read_value, and the tests look either at the record
 * that comes back or, through error_of, at the exact message. The first three tests fix where a
 * reader fills in defaults and where it refuses; the last runs a read show through carry_forward
 * and inspects its JSON form.
 */
#include "common/migrations/later_steps.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "common/json/json_writer.hpp"

namespace later_steps_test {

namespace {

using namespace wrenfold;
using namespace wrenfold::legacy;
namespace json = boost::json;

// A text that reads without error gives the marker "(read)", so a test can also expect success,
// and a wrongly accepted text shows up as a plain string mismatch.
template <class T>
std::string error_of(const char* text) {
  auto result = read_value<T>(json::parse(text));
  return result.ok() ? "(read)" : result.error();
}

// A fragment, not a document: it has no outer braces, and the caller adds them and the comma
// before it. Settings are required in a show, so the tests append it where another member is the
// subject.
const char* kSettings = R"("settings":{"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,"networkDestinations":[],"timers":[]})";

TEST(LaterGenerations, ShowRootsOfV0_12) {
  EXPECT_EQ(error_of<v0_12_4::ShowFile>("{}"), "missing field `cues`");
  EXPECT_EQ(error_of<v0_12_4::ShowFile>(R"({"cues":[]})"), "missing field `settings`");
  EXPECT_EQ(error_of<v0_12_4::ShowFile>("null"), "invalid type: null, expected struct ShowFile");
  // The number is the index of the first required element that is absent, not the array's length.
  // One element is given; the three after it may be left out, so the gap is at index 4, the
  // settings.
  EXPECT_EQ(error_of<v0_12_4::ShowFile>("[[]]"), "invalid length 4, expected struct ShowFile with 5 elements");
  // Null isn't the same as absent: an absent member gives the __default__ user, as the next read
  // shows, while null is refused.
  EXPECT_EQ(error_of<v0_12_4::ShowFile>((std::string(R"({"cues":[],"userSettingsByUsername":null,)") + kSettings + "}").c_str()),
            "invalid type: null, expected a map");
  auto show = read_value<v0_12_4::ShowFile>(json::parse(std::string(R"({"cues":[],"window":5,)") + kSettings + "}"));
  ASSERT_TRUE(show.ok()) << show.error();
  const auto& user = show->user_settings_by_username.at("__default__");
  EXPECT_EQ(user.view_settings.cue_category_visibility.size(), 4u);
  EXPECT_EQ(user.pdf_export_settings.print_with_cues, v0_12_4::PrintCueOptions::landscapePages);
  EXPECT_EQ(user.widgets_window_layout.widgets.size(), 2u);
  auto empty_users = read_value<v0_12_2::ShowFile>(
      json::parse(std::string(R"({"cues":[],"userSettingsByUsername":{},)") + kSettings + "}"));
  ASSERT_TRUE(empty_users.ok());
  EXPECT_TRUE(empty_users->user_settings_by_username.empty());
}

TEST(LaterGenerations, TolerantUserSettings) {
  // An array isn't read by position here: it yields the defaults as if no member had been given.
  auto all_defaults = read_value<v0_12_4::UserSettings>(json::parse("[1,2]"));
  ASSERT_TRUE(all_defaults.ok());
  EXPECT_EQ(all_defaults->performance_layout.widgets, v0_11_0::default_widgets_v0_12());
  EXPECT_TRUE(all_defaults->widgets_window_layout.widgets.empty());
  // View members at the top level are taken up into view_settings, and the widgets window's
  // geometry becomes its Widgets entry. Unusable values don't fail this read: editMode, which is
  // no follow mode, gives alwaysFollow, 1.5 comes out as 1, and the string "true" as false.
  auto flat = read_value<v0_12_2::UserSettings>(json::parse(
      R"({"currentWindow":"table","zoomLevel":2,"widgetsWindowState":{"x":10,"y":20,"width":300,"height":400},)"
      R"("showViewMode":"performanceMode","performanceCueFollowMode":"editMode","performanceCueJumpPosition":1.5,)"
      R"("disableVerticalSnapping":"true"})"));
  ASSERT_TRUE(flat.ok()) << flat.error();
  EXPECT_EQ(flat->view_settings.current_window, v0_7_1::WindowType::table);
  EXPECT_EQ(flat->view_settings.zoom_level, 2.0);
  EXPECT_EQ(flat->view_settings.document_window_states.at(v0_12_2::DocumentWindowType::Widgets),
            (v0_12_2::DocumentWindowState{10, 20, 300, 400, false}));
  EXPECT_EQ(flat->performance_cue_follow_mode, v0_9_4::PerformanceCueFollowMode::alwaysFollow);
  EXPECT_EQ(flat->performance_cue_jump_position, 1.0);
  EXPECT_FALSE(flat->disable_vertical_snapping);
  EXPECT_EQ(flat->pdf_export_settings.print_with_cues, v0_12_0::PrintCueOptions::seperatePageOdd);

  // Here the tolerance ends. The third row holds two errors and reports the one in the view
  // settings, though performanceLayout stands first in the text and is refused by itself in the
  // fourth row: the reader's order counts, not the text's.
  const std::pair<const char*, const char*> errors[] = {
      {R"({"viewSettings":{"documentWindowStates":{"pdf":[1,2,3,4,true]}}})",
       "unknown variant `pdf`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`"},
      {R"({"viewSettings":{"widgetsWindowState":5}})", "invalid type: integer `5`, expected struct WidgetsWindowState"},
      {R"({"performanceLayout":null,"viewSettings":{"zoomLevel":"2"}})", "invalid type: string \"2\", expected f64"},
      {R"({"performanceLayout":null})", "invalid type: null, expected struct PerformanceLayout"},
      {R"({"viewSettings":{"cueCategoryVisibility":{"notes":"hidden"}}})",
       "invalid value: expected key to be a number in quotes"},
      {R"({"pdfExportSettings":{"printWithCues":"landscapePages","includeOnlyVisibleCues":true,"generateTitlePage":true}})",
       "unknown variant `landscapePages`, expected one of `seperatePageOdd`, `pageLabelsOnly`, `seperatePageEven`, `none`"},
      {R"({"csvExportSettings":{}})", "missing field `selectedColumns`"},
      {R"({"viewSettings":{"tableViewOptions":{}}})", "missing field `zoomLevel`"},
  };
  for (const auto& [text, error] : errors) EXPECT_EQ(error_of<v0_12_2::UserSettings>(text), error) << text;
  // The widgets-window geometry is not read when a Widgets entry exists.
  EXPECT_EQ(error_of<v0_12_2::UserSettings>(
                R"({"viewSettings":{"documentWindowStates":{"Widgets":[1,2,3,4,true]},"widgetsWindowState":5}})"),
            "(read)");
}

TEST(LaterGenerations, CsvFormsAndCueDestinations) {
  // No format is named, so the etcEos member decides it, and its visibility option also reaches
  // standard_table.
  auto eos = read_value<v0_12_1::CsvExportSettings>(
      json::parse(R"({"etcEos":{"cueListNumber":"7","visibilityOption":"onlyVisibleCues"}})"));
  ASSERT_TRUE(eos.ok());
  EXPECT_EQ(eos->format, v0_12_1::CsvExportFormat::etcEos);
  EXPECT_EQ(eos->standard_table.visibility_option, v0_12_0::CsvVisbilityOption::onlyVisibleCues);
  auto old = read_value<v0_12_1::CsvExportSettings>(
      json::parse(R"({"selectedColumns":["cueNumber","notes"],"visibilityOption":"onlyVisibleCues"})"));
  ASSERT_TRUE(old.ok());
  EXPECT_EQ(old->etc_eos.cue_list_number, "1");
  EXPECT_EQ(old->standard_table.selected_columns.size(), 2u);

  using Destination = v0_12_0::CueDestination;
  // A null pagePosition doesn't count as a page destination, so cueId decides, index 1. With both
  // set the page position wins, index 0.
  EXPECT_EQ(read_value<Destination>(json::parse(R"({"cueId":7,"pagePosition":null})"))->value.index(), 1u);
  EXPECT_EQ(read_value<Destination>(json::parse(R"({"cueId":7,"pagePosition":{"x":1,"y":2,"page":3}})"))->value.index(), 0u);
  for (const char* bad : {"{}", R"({"cueId":7.0})", R"({"cueId":-1})", "[1,2,3]", "7"})
    EXPECT_EQ(error_of<Destination>(bad), "data did not match any variant of untagged enum CueDestination") << bad;
  EXPECT_EQ(error_of<v0_12_0::CueState>(R"([1,"1",1,null])"), "invalid length 5, expected struct CueState with 9 elements");
  EXPECT_EQ(error_of<v0_12_0::CueState>(R"({"cuePosition":[1,2,3]})"), "missing field `id`");
}

TEST(LaterGenerations, StepToTheCurrentSchema) {
  auto show = read_value<v0_12_2::ShowFile>(json::parse(R"({
    "cues":[{"id":4,"cueNumber":"1","cueCategory":1,"cuePosition":[1,2,1],"cueDescription":"",
             "cueExtensions":{"timer":[{"timer":{"command":"start","timerId":0}}],"flag":[{"flag":{"flagged":false}}]}}],
    "cueCategories":[{"id":1,"fullName":"Lighting","shortHand":"LX","color":"#f5b342"}],
    "userSettingsByUsername":{"u":{"pdfExportSettings":["none",false,true]}},
    "settings":{"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,
                "networkDestinations":[{"id":1}],"timers":[{"id":0,"name":"Show","color":"#7033FF"}]}})"));
  ASSERT_TRUE(show.ok()) << show.error();
  auto migrated = migrations::carry_forward(std::move(*show));
  ASSERT_TRUE(migrated.ok()) << migrated.error();
  const json::value current = show_file_to_value(*migrated);
  const auto& cue = current.at("cues").at(0);
  EXPECT_EQ(cue.at("cueDestinationShape"), json::value("none"));
  EXPECT_EQ(cue.at("cueDestinationStrikethrough"), json::value(false));
  // Compared with the category's own new id and not with a fixed text: what matters is that the
  // reference and its target were rewritten alike.
  EXPECT_EQ(cue.at("cueCategory"), current.at("cueCategories").at(0).at("id"));
  // The lists per kind become one list, with flag before timer though the input has them the other
  // way round. Timer 0 has become an id text, and absent values are written as null.
  EXPECT_EQ(wrenfold::json::to_compact_text(cue.at("cueExtensions")),
            R"([{"flag":{"flagged":false,"note":null}},{"timer":{"command":"start","displayTime":null,)"
            R"("timerId":"00000000-0000-4000-8000-000000000001"}}])");
  EXPECT_EQ(current.at("settings").at("networkDestinations").at(0).at("id"),
            json::value("00000000-0000-4000-8000-000000000002"));
  EXPECT_EQ(current.at("settings").at("networkDestinations").at(0).at("name"), json::value("Device 1"));
  const auto& user = current.at("userSettingsByUsername").at("u");
  EXPECT_EQ(user.at("pdfExportSettings").at("printWithCues"), json::value("none"));
  EXPECT_TRUE(user.at("activeSettingsSection").is_null());
}

}  // namespace

}  // namespace later_steps_test
