// The readers of the V0_12_0 and V0_12_1 show documents: roots, user settings with their export
// settings, and the show settings of each generation.
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_12_1/records.hpp"

namespace wrenfold::legacy::v0_12_1_readers_test {
namespace {

using read_check::expect_outcomes;
using V = v0_11_0::CueCategoryVisibility;

// Leaves out performanceCueJumpPosition, so the same text reads as the settings of both
// generations.
#define SETTINGS_10                                                                          \
  R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,)" \
  R"("performanceCueFollowMode":"alwaysFollow","networkDestinations":[],"timers":[]})"

// Holds the expectations that both generations share, down to the wording of the errors. Only the
// type of the CSV settings differs, and decltype picks the right one.
template <class Show>
void expect_root_and_defaults() {
  // An empty object reports `cues` before `settings`, so absent fields are named in table order.
  // In the array form the settings are the fifth element: four elements are too few, and a sixth
  // is refused as well.
  expect_outcomes<Show>({
      {"{}", "missing field `cues`"},
      {R"({"cues":[]})", "missing field `settings`"},
      {"null", "invalid type: null, expected struct ShowFile"},
      {"[[],[],null,{}]", "invalid length 4, expected struct ShowFile with 5 elements"},
      {"[[],[],null,{}," SETTINGS_10 ",[]]", "invalid length 6, expected fewer elements in array"},
      {R"({"cues":[],"cueCategories":{},"settings":)" SETTINGS_10 "}", "invalid type: map, expected a sequence"},
  });
  // With neither categories nor users stored, the show gets the one "__default__" user, who sees
  // the built-in categories 1 to 4 and has the default widgets in both layouts.
  auto show = read_check::read<Show>(R"({"cues":[],"settings":)" SETTINGS_10 "}");
  ASSERT_TRUE(show);
  const auto& user = show->user_settings_by_username.at("__default__");
  EXPECT_EQ(user.cue_category_visibility,
            (std::map<std::uint32_t, V>{{1, V::visible}, {2, V::visible}, {3, V::visible}, {4, V::visible}}));
  EXPECT_EQ(user.performance_layout.widgets, v0_11_0::default_widgets_v0_12());
  EXPECT_EQ(user.widgets_window_layout.widgets, v0_11_0::default_widgets_v0_12());
  EXPECT_EQ(user.pdf_export_settings, (v0_12_0::PdfExportSettings{v0_12_0::PrintCueOptions::seperatePageOdd, true, true}));
  EXPECT_EQ(user.csv_export_settings, decltype(user.csv_export_settings){});
}

TEST(V0_12_0Readers, RootsAndDefaultUsers) {
  expect_root_and_defaults<v0_12_0::ShowFile>();
  expect_root_and_defaults<v0_12_1::ShowFile>();
  EXPECT_EQ(v0_12_0::CsvExportSettings{}.selected_columns.size(), 5u);
  const v0_12_1::CsvExportSettings csv;
  EXPECT_EQ(csv.format, v0_12_1::CsvExportFormat::standardTable);
  EXPECT_EQ(csv.etc_eos, (v0_12_1::EtcEosCsvExportSettings{"1", v0_12_0::CsvVisbilityOption::allCues}));
}

// Holds bare members without the outer braces, so that a case can add its own members before
// closing the object.
#define REQUIRED \
  R"("currentWindow":"pdf","zoomLevel":1,"tableViewOptions":{"zoomLevel":1},"performanceLayout":{"widgets":[]})"

TEST(V0_12_0Readers, UserSettingsWithExportSettings) {
  // These cases must end alike in both generations. An array may stop after eight elements because
  // the two export settings are defaulted, but not after three, where the performance layout is
  // due. An enum value may also be stored as an object with a null, as in {"pageLabelsOnly":null}.
  // The CSV errors match because an object without the new keys goes to the V0_12_0 reader.
  const std::initializer_list<read_check::Case> shared = {
      {R"(["pdf",1,[1],{"widgets":[]},{"widgets":[]},null,{},"editMode"])", "ok"},
      {R"(["pdf",1,[1]])", "invalid length 3, expected struct UserSettings with 10 elements"},
      {"{" REQUIRED R"(,"pdfExportSettings":null})", "invalid type: null, expected struct PdfExportSettings"},
      {"{" REQUIRED R"(,"pdfExportSettings":["none",false,true]})", "ok"},
      {"{" REQUIRED R"(,"pdfExportSettings":{"printWithCues":{"pageLabelsOnly":null},"includeOnlyVisibleCues":true,)"
       R"("generateTitlePage":false}})",
       "ok"},
      {"{" REQUIRED R"(,"pdfExportSettings":{"printWithCues":"none","includeOnlyVisibleCues":1}})",
       "invalid type: integer `1`, expected a boolean"},
      {"{" REQUIRED R"(,"pdfExportSettings":{"includeOnlyVisibleCues":true}})", "missing field `printWithCues`"},
      {"{" REQUIRED R"(,"pdfExportSettings":["none",true]})",
       "invalid length 2, expected struct PdfExportSettings with 3 elements"},
      {"{" REQUIRED R"(,"pdfExportSettings":["landscapePages",true,true]})",
       "unknown variant `landscapePages`, expected one of `seperatePageOdd`, `pageLabelsOnly`, `seperatePageEven`, "
       "`none`"},
      {"{" REQUIRED R"(,"csvExportSettings":{}})", "missing field `selectedColumns`"},
      {"{" REQUIRED R"(,"csvExportSettings":{"selectedColumns":["notes"],"visibilityOption":"all"}})",
       "unknown variant `all`, expected `allCues` or `onlyVisibleCues`"},
  };
  expect_outcomes<v0_12_0::UserSettings>(shared);
  expect_outcomes<v0_12_1::UserSettings>(shared);
  // V0_12_0 does not know the key "format" and passes over it, so the error names the absent
  // column list. V0_12_1 accepts the same object, as the first row below shows.
  expect_outcomes<v0_12_0::UserSettings>({
      {"{" REQUIRED R"(,"csvExportSettings":{"format":"etcEos"}})", "missing field `selectedColumns`"},
  });

  using v0_12_0::CsvColumn;
  using v0_12_0::CsvVisbilityOption;
  struct CsvRow {
    const char* csv;
    v0_12_1::CsvExportSettings expected;
  };
  const v0_12_1::CsvExportSettings defaults;
  // One row for each way the CSV settings can be stored. A format alone leaves both layouts at
  // their defaults. A single layout decides the format and lends its visibility to the other:
  // etcEos with onlyVisibleCues makes the standard table onlyVisibleCues too. The older
  // single-layout form becomes the standard table, and its visibility also goes to the other
  // layout, next to cue list "1".
  const CsvRow rows[] = {
      {R"({"format":"etcEos"})", {v0_12_1::CsvExportFormat::etcEos, defaults.standard_table, defaults.etc_eos}},
      {R"({"etcEos":{"cueListNumber":"7","visibilityOption":"onlyVisibleCues"}})",
       {v0_12_1::CsvExportFormat::etcEos,
        {v0_12_0::all_csv_columns(), CsvVisbilityOption::onlyVisibleCues},
        {"7", CsvVisbilityOption::onlyVisibleCues}}},
      {R"({"standardTable":{"selectedColumns":["notes"]}})",
       {v0_12_1::CsvExportFormat::standardTable, {{CsvColumn::notes}, CsvVisbilityOption::allCues}, defaults.etc_eos}},
      {R"({"selectedColumns":["cueNumber","notes"],"visibilityOption":"onlyVisibleCues"})",
       {v0_12_1::CsvExportFormat::standardTable,
        {{CsvColumn::cueNumber, CsvColumn::notes}, CsvVisbilityOption::onlyVisibleCues},
        {"1", CsvVisbilityOption::onlyVisibleCues}}},
  };
  for (const auto& row : rows) {
    // Names the failing row's JSON in the output, since the checks in the loop are the same for
    // each row.
    SCOPED_TRACE(row.csv);
    auto user = read_check::read<v0_12_1::UserSettings>(std::string("{" REQUIRED ",\"csvExportSettings\":") + row.csv + "}");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->csv_export_settings, row.expected);
  }
  auto bare = read_check::read<v0_12_1::UserSettings>("{" REQUIRED "}");
  ASSERT_TRUE(bare);
  // Without the key the CSV settings are the struct's defaults, and the reader of the older form
  // plays no part.
  EXPECT_EQ(bare->csv_export_settings, defaults);
  // A stored user without a widgets window layout gets an empty one; the default widgets go only
  // to the user made for a show without users.
  EXPECT_TRUE(bare->widgets_window_layout.widgets.empty());
}

#define DESTINATIONS R"("networkDestinations":[],"timers":[])"

TEST(V0_12_0Readers, ShowSettingsOfEachGeneration) {
  // The four-element array is reported as length 5 because the absent fifth element, the jump
  // position, is filled by its default, and the read then stops at the destinations. With six
  // elements the empty list falls on the jump position, hence the complaint about f64.
  expect_outcomes<v0_12_1::ShowFileSettings>({
      {R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":true,)"
       R"("performanceCueFollowMode":"pageByPage",)" DESTINATIONS "}",
       "ok"},
      {R"([1,1,true,"pageByPage"])", "invalid length 5, expected struct ShowFileSettings with 7 elements"},
      {R"([1,1,true,"pageByPage",0.5,[],[]])", "ok"},
      {R"([1,1,true,"pageByPage",[],[]])", "invalid type: sequence, expected f64"},
      {R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":true,)" DESTINATIONS "}",
       "missing field `performanceCueFollowMode`"},
  });
  // The older settings have six fields, so the array refused above reads here. Unknown keys are
  // passed over, even with a null value, which is why the "independent" spelling ends as a missing
  // `independantNumbersForCueCategories`. A wrong type is reported ahead of absent fields:
  // {"cueScale":"2"} complains about the string, and numbers in quotes are not converted.
  expect_outcomes<v0_10_2::ShowFileSettings>({
      {R"([1,1,true,"pageByPage",[],[]])", "ok"},
      {R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,"disabledWarningTypes":null,)"
       R"("performanceCueFollowMode":"alwaysFollow",)" DESTINATIONS "}",
       "ok"},
      {R"({"cueDestinationScale":1,"independantNumbersForCueCategories":false})", "missing field `cueScale`"},
      {R"({"cueScale":"2"})", "invalid type: string \"2\", expected f64"},
      {R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"cueScale":1,"cueDestinationScale":1,"independentNumbersForCueCategories":true,)"
       R"("performanceCueFollowMode":"alwaysFollow",)" DESTINATIONS "}",
       "missing field `independantNumbersForCueCategories`"},
  });
  // The jump position is stored as the integer 1 and must read as the floating-point value 1.0.
  auto jump = read_check::read<v0_12_1::ShowFileSettings>(
      R"({"cueScale":2,"cueDestinationScale":1,"independantNumbersForCueCategories":true,)"
      R"("performanceCueFollowMode":"pageByPage","performanceCueJumpPosition":1,)" DESTINATIONS "}");
  ASSERT_TRUE(jump);
  EXPECT_EQ(jump->performance_cue_jump_position, 1.0);
  EXPECT_EQ(jump->cue_scale, 2.0);
  // In the array form the 0.5 is found by its place alone, as the fifth element.
  EXPECT_EQ(read_check::read<v0_12_1::ShowFileSettings>(R"([1,1,true,"pageByPage",0.5,[],[]])")
                ->performance_cue_jump_position,
            0.5);
}

}  // namespace
}  // namespace wrenfold::legacy::v0_12_1_readers_test

// These files can share a unity batch with other generations' reader tests.
#undef SETTINGS_10
#undef REQUIRED
#undef DESTINATIONS
