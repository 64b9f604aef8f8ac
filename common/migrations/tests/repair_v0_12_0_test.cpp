// The V0_12_0 and V0_12_1 layers of the reference repair.
#include <gtest/gtest.h>

#include "common/legacy/read_check/read_check.hpp"
#include "common/migrations/repair_v0_12_0.hpp"

namespace wrenfold::migrations::repair_v0_12_0_test {
namespace {

using namespace legacy;
using V = v0_11_0::CueCategoryVisibility;

// Pastes its arguments between string literals, so each must be a literal itself. Every cue starts
// with category 3, which CATEGORIES lacks, and timer 8, while SETTINGS lists no timers.
#define CUE(id, destination, ignored)                                                                       \
  R"({"id":)" id R"(,"cueNumber":"1","cueCategory":3,"cuePosition":[1,2,1],"cueDescription":"",)" \
  R"("cueDestination":)" destination R"(,"ignoredWarningTypes":)" ignored R"(,)"                         \
  R"("cueExtensions":{"timer":[{"timer":{"command":"start","timerId":8}}]}})"
// CSV stands inside a raw string, so it is plain text that show_of replaces. The visibility map
// names category 9, which does not exist, and omits category 6, which does.
#define USERS                                                                                              \
  R"({"u":{"currentWindow":"pdf","zoomLevel":1,"tableViewOptions":[1],"performanceLayout":{"widgets":[]},)" \
  R"("cueCategoryVisibility":{"9":"hidden","5":"skipped"},)"                                                \
  R"("pdfExportSettings":["none",false,false],"csvExportSettings":CSV}})"
// `jump` is either empty or a whole member with its trailing comma, which lets both schema
// generations share the text.
#define SETTINGS(jump)                                                                                 \
  R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,)"              \
  R"("performanceCueFollowMode":"pageByPage",)" jump R"("networkDestinations":[],"timers":[]})"
// The order matters: 5 comes first, so it is the category that cues with an unknown one receive.
#define CATEGORIES \
  R"([{"id":5,"fullName":"A","shortHand":"A","color":"#000000"},{"id":6,"fullName":"B","shortHand":"B","color":"#000000"}])"

// expect_repaired_cues finds these six by index: one pointing at itself, one at cue 1, one at a
// missing cue 99, one at a page point, a second cue 4 pointing at cue 2, and one without a
// destination.
const char* kCues = "[" CUE("1", R"({"cueId":1})", "[]") "," CUE("2", R"({"cueId":1})", R"(["obscuredCue"])") ","
    CUE("3", R"({"cueId":99})", "[]") "," CUE("4", R"({"pagePosition":[1,2,1],"highlightPosition":[3,4,1]})", "[]")
    "," CUE("4", R"({"cueId":2})", R"(["cueNumberOutOfOrder"])") "," CUE("6", "null", "[]") "]";

// Puts the pieces together and reads them as the given generation. `csv` and `settings` are the
// parts that differ between generations. If the read fails, the failure is recorded and a default
// show is returned.
template <class Show>
Show show_of(const std::string& csv, const char* settings) {
  std::string users = USERS;
  // The search is case-sensitive, so it passes over "csvExportSettings" and finds the placeholder;
  // 3 is the placeholder's length.
  users.replace(users.find("CSV"), 3, csv);
  const std::string text = std::string(R"({"cues":)") + kCues + R"(,"cueCategories":)" CATEGORIES +
                           R"(,"userSettingsByUsername":)" + users + R"(,"settings":)" + settings + "}";
  auto show = read_check::read<Show>(text);
  EXPECT_TRUE(show) << read_check::outcome<Show>(text);
  return show ? *show : Show{};
}

// The checks shared by both generations, whose cues have the same members. They hold only for a
// show built from kCues that has been through sanitize_references.
template <class Show>
void expect_repaired_cues(const Show& show) {
  // Guards the indexing below. A fatal failure leaves only this helper, and the calling test goes
  // on.
  ASSERT_EQ(show.cues.size(), 6u);
  auto destination = [&](std::size_t i) { return show.cues[i].cue_destination; };
  EXPECT_FALSE(destination(0));                                                          // itself
  EXPECT_EQ(std::get<v0_12_0::CueIdDestination>(destination(1)->value).cue_id, 1u);    // another cue
  EXPECT_FALSE(destination(2));                                                          // no such cue
  const auto& page = std::get<v0_12_0::PagePositionDestination>(destination(3)->value);
  EXPECT_EQ(page.highlight_position, (v0_7_1::PagePoint{3.0f, 4.0f, 1}));
  // Two cues with the identifier 4 keep their own destinations and ignored kinds.
  EXPECT_EQ(std::get<v0_12_0::CueIdDestination>(destination(4)->value).cue_id, 2u);
  EXPECT_EQ(show.cues[4].ignored_warning_types, std::vector{v0_12_0::WarningType::cueNumberOutOfOrder});
  EXPECT_EQ(show.cues[1].ignored_warning_types, std::vector{v0_12_0::WarningType::obscuredCue});
  EXPECT_FALSE(destination(5));
  for (const auto& cue : show.cues) {
    EXPECT_EQ(cue.cue_category, 5u);  // category 3 does not exist: the first one
    // A missing key, an empty list or another kind of extension throws here and fails the test.
    // Timer 8 is expected to have become timer 0.
    const auto& timer = std::get<v0_9_4::TimerExtensionData>(cue.cue_extensions.at("timer").at(0).value);
    EXPECT_EQ(timer.timer_id, 0u);
  }
  const auto& user = show.user_settings_by_username.at("u");
  // Category 9 is dropped, 5 keeps "skipped", and 6, which had no entry, is added as visible.
  EXPECT_EQ(user.cue_category_visibility, (std::map<std::uint32_t, V>{{5, V::skipped}, {6, V::visible}}));
  EXPECT_EQ(user.pdf_export_settings, (v0_12_0::PdfExportSettings{v0_12_0::PrintCueOptions::none, false, false}));
}

TEST(RepairV0_12_0, CueDestinationsCategoriesTimersAndVisibility) {
  auto show = show_of<v0_12_0::ShowFile>(R"({"selectedColumns":["notes"],"visibilityOption":"onlyVisibleCues"})",
                                         SETTINGS(""));
  sanitize_references(show);
  expect_repaired_cues(show);
  EXPECT_EQ(show.user_settings_by_username.at("u").csv_export_settings,
            (v0_12_0::CsvExportSettings{{v0_12_0::CsvColumn::notes}, v0_12_0::CsvVisbilityOption::onlyVisibleCues}));
  EXPECT_EQ(show.settings.performance_cue_follow_mode, v0_9_4::PerformanceCueFollowMode::pageByPage);
  // A second run must change nothing: a repaired show has no reference left to repair.
  const auto once = show;
  sanitize_references(show);
  EXPECT_EQ(show, once);
}

// The cues are checked as in the test before; what is new here is that the members specific to
// V0_12_1 come through unchanged.
TEST(RepairV0_12_0, TheV0_12_1LayerKeepsExportSettingsAndJumpPosition) {
  auto show = show_of<v0_12_1::ShowFile>(R"({"format":"etcEos","etcEos":{"cueListNumber":"7"}})",
                                         SETTINGS(R"("performanceCueJumpPosition":0.4,)"));
  const auto csv = show.user_settings_by_username.at("u").csv_export_settings;
  // Makes sure the cue list number was really read. Otherwise the later comparison could pass on
  // two default values.
  ASSERT_EQ(csv.etc_eos.cue_list_number, "7");
  sanitize_references(show);
  expect_repaired_cues(show);
  EXPECT_EQ(show.user_settings_by_username.at("u").csv_export_settings, csv);
  EXPECT_EQ(show.settings.performance_cue_jump_position, 0.4);
  EXPECT_EQ(show.settings.performance_cue_follow_mode, v0_9_4::PerformanceCueFollowMode::pageByPage);
  const auto once = show;
  sanitize_references(show);
  EXPECT_EQ(show, once);
}

// The fallback for an unknown category is the first one, and with an empty category list there is
// none, so 7 has to stay.
TEST(RepairV0_12_0, AShowWithoutCategoriesKeepsItsCueCategories) {
  v0_12_0::ShowFile show;
  show.cues.resize(1);
  show.cues[0].cue_category = 7;
  show.user_settings_by_username = v0_12_0::default_user_settings_by_username();
  sanitize_references(show);
  EXPECT_EQ(show.cues[0].cue_category, 7u);
  // The visibility map follows the show's categories, so without categories it has no entries.
  EXPECT_TRUE(show.user_settings_by_username.at("__default__").cue_category_visibility.empty());
}

}  // namespace
}  // namespace wrenfold::migrations::repair_v0_12_0_test
