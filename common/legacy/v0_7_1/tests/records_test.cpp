/*
 * Reads small JSON texts with the V0_7_1 field tables and checks either success or the expected
 * error text. Tables of text and outcome cover one record type at a time, and where success alone
 * proves too little the decoded value is inspected as well. The cases run from enums and single
 * records up to whole show documents, fixture files and the envelope around them. Records appear
 * both as objects with keys and as arrays of positions, because the two forms treat absent members
 * differently. Since the messages carry record names, variant lists and element counts, a change
 * to a table in records.hpp can show up here as a changed text.
 */
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_7_1/records.hpp"
#include "common/legacy/v0_7_1/show_file_reader.hpp"
#include "common/showfile/envelope.hpp"

namespace wrenfold::legacy::v0_7_1_records_test {
namespace {

using read_check::expect_outcomes;
using namespace v0_7_1;

// Holds the required members only. The text has to end in its closing brace, because the window
// test cuts off the last character to append more members.
constexpr const char* kWindow = R"({"currentWindow": "pdf", "cueScale": 1, "zoomLevel": 1,
  "independantNumbersForCueCategories": false, "tableViewOptions": {"zoomLevel": 1},
  "performanceLayout": {"widgets": []}})";

TEST(V0_7_1ShowFile, ReadsItsFormsAndRefusesTheOthers) {
  // A null window means none, while an empty object is a window that has to be complete and fails
  // on its first required member. Lengths 2, 3 and 4 test the array form just below, at and just
  // above its one valid length.
  expect_outcomes<ShowFile>({
      {R"({"cues": []})", "ok"},
      {R"({"cues": [], "window": null})", "ok"},
      {R"({"cues": [], "window": {}})", "missing field `currentWindow`"},
      {R"({"cueCategories": []})", "missing field `cues`"},
      {R"({"cues": [], "cueCategories": null})", "invalid type: null, expected a sequence"},
      {R"([[], []])", "invalid length 2, expected struct ShowFile with 3 elements"},
      {R"([[], [], null])", "ok"},
      {R"([[], [], null, 1])", "invalid length 4, expected fewer elements in array"},
      {R"("cues")", "invalid type: string \"cues\", expected struct ShowFile"},
      {R"(null)", "invalid type: null, expected struct ShowFile"},
  });
  // The unknown key is skipped together with its nested content, and the members left out become
  // an empty list and an empty optional.
  auto only_cues = read_check::read<ShowFile>(R"({"cues": [], "unknown": [1, {"a": null}]})");
  ASSERT_TRUE(only_cues);
  EXPECT_TRUE(only_cues->cue_categories.empty());
  EXPECT_FALSE(only_cues->window);
}

TEST(V0_7_1Window, OptionalMembersAndNumberRanges) {
  const std::string base = kWindow;
  // Replaces the closing brace with a comma, the extra member and a new brace, so the text stays
  // one valid object.
  auto with = [&](const std::string& extra) { return base.substr(0, base.size() - 1) + ", " + extra + "}"; };
  const std::string port_8006 = with(R"("destinationPort": 8006)");
  // The largest u16 is 65535, so this is the first port past the range.
  const std::string port_65536 = with(R"("destinationPort": 65536)");
  const std::string port_minus = with(R"("destinationPort": -1)");
  // The value is whole, but it is written as a floating point number, and integer fields go by the
  // kind of number and not by its value.
  const std::string port_float = with(R"("destinationPort": 8006.0)");
  // The base text already has a performanceLayout, so the key appears twice here and the case
  // depends on the later value, null, being the one that is read.
  const std::string layout_null = with(R"("performanceLayout": null)");
  // The arrays list the nine members in table order, with null for the optional ones, as at index
  // 1 for scrollOnGoNextCue. The nested [1] and [[]] are the table view options and the layout in
  // their own array form.
  expect_outcomes<WindowPersistentState>({
      {base.c_str(), "ok"},
      {port_8006.c_str(), "ok"},
      {port_65536.c_str(), "invalid value: integer `65536`, expected u16"},
      {port_minus.c_str(), "invalid value: integer `-1`, expected u16"},
      {port_float.c_str(), "invalid type: floating point `8006.0`, expected u16"},
      {layout_null.c_str(), "invalid type: null, expected struct PerformanceLayout"},
      {R"({"currentWindow": "pdf", "zoomLevel": 1, "independantNumbersForCueCategories": false,
          "tableViewOptions": [1], "performanceLayout": [[]]})",
       "missing field `cueScale`"},
      {R"(["pdf", null, 1, 1, false, [1], [[]], null])",
       "invalid length 8, expected struct WindowPersistentState with 9 elements"},
      {R"(["pdf", null, 1, 1, false, [1], [[]], null, null])", "ok"},
      {R"(["PDF", null, 1, 1, false, [1], [[]], null, null])", "unknown variant `PDF`, expected `pdf` or `table`"},
  });
  auto window = read_check::read<WindowPersistentState>(base);
  ASSERT_TRUE(window);
  // Optional members that are left out stay without a value, so an absent flag can be told from
  // one written as false.
  EXPECT_FALSE(window->scroll_on_go_next_cue);
  EXPECT_FALSE(window->destination_ip_address);
  EXPECT_FALSE(window->destination_port);
}

TEST(V0_7_1Window, WindowTypeForms) {
  // An enum value may be a string or a map with one key whose value is null. No key and two keys
  // give the same message, since neither is a single key.
  expect_outcomes<WindowType>({
      {R"("pdf")", "ok"},
      {R"({"pdf": null})", "ok"},
      {R"({"pdf": 1})", "invalid type: integer `1`, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"pdf": null, "table": null})", "invalid value: map, expected map with a single key"},
      {R"(true)", "invalid type: boolean `true`, expected string or map"},
  });
}

TEST(V0_7_1Widgets, IdentifiersAndKinds) {
  // Identifiers are signed here, so -5 reads, while 2147483648 is one past the largest i32. A
  // wrong length inside a widget is reported with the name of the inner record, WidgetPosition or
  // WidgetSize, not of the widget.
  expect_outcomes<WidgetInstance>({
      {R"({"id": -5, "widgetType": "stopwatch", "position": ["left", "top", 1, 2], "size": [3, 4]})", "ok"},
      {R"({"id": 2147483648, "widgetType": "goButton", "position": ["left", "top", 1, 2], "size": [3, 4]})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"([1, "digitalClock", ["left", "top", 1, 2], [3, 4]])",
       "unknown variant `digitalClock`, expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, "
       "`nextPageButton`, `previousPageButton`, `pageButtonPair`"},
      {R"([1, "goButton", ["left", "top", 1], [3, 4]])",
       "invalid length 3, expected struct WidgetPosition with 4 elements"},
      {R"([1, "goButton", ["left", "top", 1, 2], [3]])", "invalid length 1, expected struct WidgetSize with 2 elements"},
  });
  auto widget = read_check::read<WidgetInstance>(R"([-5, {"stopwatch": null}, ["right", "bottom", 330, 280.5], [300, 200]])");
  ASSERT_TRUE(widget);
  // The parentheses around the expected value are needed: without them the preprocessor would
  // split the macro argument at the commas inside the braces. The value 280.5 is exact as a float,
  // so comparing for equality works.
  EXPECT_EQ(*widget, (WidgetInstance{-5, WidgetType::stopwatch, {HorizontalAnchor::right, VerticalAnchor::bottom, 330, 280.5f}, {300, 200}}));
}

// The six required members of a cue, in a text that ends in its closing brace because cue_with
// replaces that last character.
constexpr const char* kCue = R"({"id": 1, "cueNumber": "1", "cueCategory": 1, "cuePosition": 0.5, "pageNumber": 1,
  "cueDescription": "d"})";

std::string cue_with(const std::string& extra) {
  const std::string base = kCue;
  return base.substr(0, base.size() - 1) + ", " + extra + "}";
}

TEST(V0_7_1Cues, FieldRules) {
  const std::string extensions_null = cue_with(R"("cueExtensions": null)");
  const std::string extensions_empty = cue_with(R"("cueExtensions": {})");
  const std::string notes_number = cue_with(R"("cueNotes": 5)");
  const std::string notes_null = cue_with(R"("cueNotes": null, "pagePosition": null)");
  // Eight elements are the shortest array that reads, seven lack the description and ten exceed
  // the nine fields. Keys are case sensitive: cuenumber is skipped as unknown, which leaves
  // cueNumber missing.
  expect_outcomes<CueState>({
      {kCue, "ok"},
      {extensions_null.c_str(), "invalid type: null, expected a map"},
      {extensions_empty.c_str(), "ok"},
      {notes_number.c_str(), "invalid type: integer `5`, expected a string"},
      {notes_null.c_str(), "ok"},
      {R"([1, "1", 1, null, null, 0.5, 1, "d"])", "ok"},
      {R"([1, "1", 1, null, null, 0.5, 1])", "invalid length 7, expected struct CueState with 9 elements"},
      {R"([1, "1", 1, null, null, 0.5, 1, "d", {}, 0])", "invalid length 10, expected fewer elements in array"},
      {R"([1, "1", 1, null, null, "3", 1, "d"])", "invalid type: string \"3\", expected f32"},
      {R"([1, "1", 1, null, [1, 2], 0.5, 1, "d"])", "invalid length 2, expected struct PagePoint with 3 elements"},
      {R"({"id": 1, "cuenumber": "1", "cueCategory": 1, "cuePosition": 0.5, "pageNumber": 1, "cueDescription": "d"})",
       "missing field `cueNumber`"},
      {R"([1, null, 1, null, null, 0.5, 1, "d"])", "invalid type: null, expected a string"},
  });
  // The first element is the largest u32. The cue position is written as the integer 3, which a
  // float field accepts, although integer fields refuse 1.0.
  auto cue = read_check::read<CueState>(R"([4294967295, "1", 0, null, [1.5, 2, 3], 3, 7, "d"])");
  ASSERT_TRUE(cue);
  EXPECT_EQ(cue->id, 4294967295u);
  EXPECT_EQ(cue->cue_position, 3.0f);
  EXPECT_EQ(cue->page_position, (PagePoint{1.5f, 2, 3}));
  EXPECT_TRUE(cue->cue_extensions.empty());
}

TEST(V0_7_1Cues, IntegerFieldsRefuseFractionsAndRanges) {
  // The values -1 and 4294967296 lie one step outside the two ends of u32. The parser turns 1e2
  // into a floating point number, so it is refused and reported as 100.0.
  expect_outcomes<CueState>({
      {R"([0, "1", 4294967295, null, null, 0.5, 1, "d"])", "ok"},
      {R"([-1, "1", 1, null, null, 0.5, 1, "d"])", "invalid value: integer `-1`, expected u32"},
      {R"([4294967296, "1", 1, null, null, 0.5, 1, "d"])", "invalid value: integer `4294967296`, expected u32"},
      {R"([1, "1", 1.0, null, null, 0.5, 1, "d"])", "invalid type: floating point `1.0`, expected u32"},
      {R"([1, "1", 1, null, null, 0.5, 1e2, "d"])", "invalid type: floating point `100.0`, expected u32"},
  });
}

TEST(V0_7_1Cues, ExtensionForms) {
  // A bare "flag" names a known variant but lacks its data, while "banner" already fails on the
  // name. Two keys are refused even though each body would read alone. The clock accepts {}
  // because its display time may be absent, but [] lacks the slot for it.
  expect_outcomes<CueExtensionData>({
      {R"({"flag": {"flagged": true}})", "ok"},
      {R"("flag")", "invalid type: unit variant, expected newtype variant"},
      {R"("banner")", "unknown variant `banner`, expected one of `flag`, `timer`, `osc`, `clock`"},
      {R"({"flag": [true], "timer": ["start", null]})", "invalid value: map, expected map with a single key"},
      {R"({"Flag": [true]})", "unknown variant `Flag`, expected one of `flag`, `timer`, `osc`, `clock`"},
      {R"(7)", "invalid type: integer `7`, expected string or map"},
      {R"({"flag": []})", "invalid length 0, expected struct FlagExtensionData with 1 element"},
      {R"({"timer": {"command": "start"}})", "ok"},
      {R"({"timer": ["start"]})", "invalid length 1, expected struct TimerExtensionData with 2 elements"},
      {R"({"timer": {"command": "go"}})",
       "unknown variant `go`, expected one of `start`, `pause`, `reset`, `record`"},
      {R"({"clock": {}})", "ok"},
      {R"({"clock": []})", "invalid length 0, expected struct ClockExtensionData with 1 element"},
      {R"({"osc": {"sendString": 1}})", "invalid type: integer `1`, expected a string"},
  });
  // The outer keys are free text; the kind of an extension comes from the single key inside, so
  // "t" holds a timer.
  auto cue = read_check::read<CueState>(cue_with(R"("cueExtensions": {"cue flag": {"flag": {"flagged": true}},
      "t": {"timer": ["reset", 12]}})"));
  ASSERT_TRUE(cue);
  ASSERT_EQ(cue->cue_extensions.size(), 2u);
  EXPECT_EQ(cue->cue_extensions.at("cue flag"), CueExtensionData{FlagExtensionData{true}});
  EXPECT_EQ(cue->cue_extensions.at("t"), CueExtensionData{(TimerExtensionData{TimerCommand::reset, 12u})});
}

TEST(V0_7_1Categories, SettingsAndDefaults) {
  constexpr const char* prefix = R"({"id": 1, "fullName": "Lighting", "shortHand": "LX", "color": "#fff", "visible": true)";
  auto category = [&](const std::string& extra) { return std::string(prefix) + extra + "}"; };
  const std::string plain = category("");
  const std::string settings_null = category(R"(, "settings": null)");
  const std::string settings_four = category(R"(, "settings": [true, false, false, true])");
  const std::string extensions_null = category(R"(, "defaultCueExtensions": null)");
  const std::string extensions_number = category(R"(, "defaultCueExtensions": [1])");
  // Settings have three flags, so a fourth element is too many. For [1] the list itself is
  // accepted and its element fails, which is why the message asks for a string and not for a
  // sequence.
  expect_outcomes<CueCategory>({
      {plain.c_str(), "ok"},
      {settings_null.c_str(), "invalid type: null, expected struct CueCategorySettings"},
      {settings_four.c_str(), "invalid length 4, expected fewer elements in array"},
      {extensions_null.c_str(), "invalid type: null, expected a sequence"},
      {extensions_number.c_str(), "invalid type: integer `1`, expected a string"},
      {R"({"id": 1, "fullName": "L", "shortHand": "L", "color": "c"})", "missing field `visible`"},
      {R"([1, "L", "L", "c", true])", "ok"},
      {R"([1, "L", "L", "c"])", "invalid length 4, expected struct CueCategory with 7 elements"},
  });
  // Settings that are left out, an empty array and an empty object have to give the same three
  // false flags; the streamed text tells which form failed.
  for (const char* settings : {"", R"(, "settings": [])", R"(, "settings": {})"}) {
    auto read = read_check::read<CueCategory>(category(settings));
    ASSERT_TRUE(read) << settings;
    EXPECT_EQ(read->settings, (CueCategorySettings{false, false, false}));
    EXPECT_TRUE(read->default_cue_extensions.empty());
  }
  auto arrows = read_check::read<CueCategory>(category(R"(, "settings": [true])"));
  ASSERT_TRUE(arrows);
  EXPECT_EQ(arrows->settings, (CueCategorySettings{true, false, false}));
}

TEST(V0_7_1ShowFile, OneBadValueDeepInACueFailsTheWholeDocument) {
  // The first cue is valid and only the second has a timer with displayTime -1. That error becomes
  // the result for the whole show, and its text gives the value and expected type but no path to
  // the cue.
  const std::string show = std::string(R"({"cues": [)") + kCue + ", " +
                           cue_with(R"("cueExtensions": {"t": {"timer": {"command": "start", "displayTime": -1}}})") +
                           "]}";
  EXPECT_EQ(read_check::outcome<ShowFile>(show), "invalid value: integer `-1`, expected u32");
}

TEST(V0_7_1ShowFile, FullFixtureReadsEveryForm) {
  auto file = read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx");
  auto show = deserialize_show_file_from_value_v0_7_1(file.at("show_file"));
  ASSERT_TRUE(show) << show.error();
  // The size is asserted, not just expected, because the lines below index the vector and must not
  // run when it is shorter.
  ASSERT_EQ(show->cues.size(), 3u);
  EXPECT_EQ(show->cues[0].cue_extensions.size(), 4u);
  // The empty braces stand for a timer without a display time.
  EXPECT_EQ(show->cues[1].cue_extensions.at("timer"), CueExtensionData{(TimerExtensionData{TimerCommand::pause, {}})});
  EXPECT_EQ(show->cues[2].page_position, (PagePoint{40, 60.75f, 2}));
  EXPECT_TRUE(show->cues[2].cue_extensions.empty());
  ASSERT_EQ(show->cue_categories.size(), 2u);
  EXPECT_EQ(show->cue_categories[1].settings, (CueCategorySettings{false, true, false}));
  ASSERT_TRUE(show->window);
  EXPECT_EQ(show->window->current_window, WindowType::table);
  EXPECT_EQ(show->window->cue_scale, 1.5);
  EXPECT_EQ(show->window->destination_port, std::uint16_t{8000});
  ASSERT_EQ(show->window->performance_layout.widgets.size(), 2u);
  EXPECT_EQ(show->window->performance_layout.widgets[1].id, -5);

  auto minimal = read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx");
  auto empty = deserialize_show_file_from_value_v0_7_5(minimal.at("show_file"));
  ASSERT_TRUE(empty) << empty.error();
  // A default ShowFile has no cues, no categories and no window. Reading through the V0_7_5 entry
  // point also covers its forwarding.
  EXPECT_EQ(*empty, ShowFile{});
}

}  // namespace
}  // namespace wrenfold::legacy::v0_7_1_records_test

namespace wrenfold::legacy::v0_7_1_records_test {
namespace {

using V0_7_1File = EncodedWfxFile<v0_7_1::ShowFile, EnvelopeKeys::V0_7_1>;

// A file that names no version is read with the oldest layout, here in its positional form.
TEST(V0_7_1Envelope, FileWithoutSchemaVersion) {
  auto file = read_value<V0_7_1File>(read_check::parse_file(WF_TEST_DATA_DIR "/no_schema_version.wfx"));
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->app_version, "");
  // The absent version is not filled in as V0_7_1: the field holds kCurrentSchemaVersion, so it
  // does not tell which layout was read.
  EXPECT_EQ(file->schema_version, kCurrentSchemaVersion);
  ASSERT_EQ(file->show_file.cues.size(), 1u);
  EXPECT_EQ(file->show_file.cues[0].cue_description, "House lights out");
  EXPECT_FALSE(file->pdf.empty());

  auto minimal = read_value<V0_7_1File>(read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx"));
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_TRUE(minimal->show_file.cues.empty());
  // The current layout without its version is no V0_7_1 file.
  auto current = read_value<V0_7_1File>(read_check::parse(R"({"showFile": {"cues": []}, "pdf": ""})"));
  // This text spells the key showFile, which the V0_7_1 envelope does not know, so its own
  // show_file counts as missing.
  ASSERT_FALSE(current);
  EXPECT_EQ(current.error(), "missing field `show_file`");
}

TEST(V0_7_1ShowFile, ARepeatedKeyKeepsItsLaterValue) {
  // No cue can be read from the 1 in the first list, so success shows that the earlier value is
  // dropped and not decoded or merged.
  auto show = read_check::read<v0_7_1::ShowFile>(R"({"cues": [1], "cues": []})");
  ASSERT_TRUE(show);
  EXPECT_TRUE(show->cues.empty());
}

}  // namespace
}  // namespace wrenfold::legacy::v0_7_1_records_test
