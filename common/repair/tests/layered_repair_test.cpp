// The layered form of the repair, kept as the reference of the direct one: its set-aside data,
// its conversions down and up and their failures, and the rules of the numbered generations.
#include "common/repair/tests/layered/layered_repair.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "common/repair/tests/layered/numeric_generation_repair.hpp"
#include "common/repair/tests/repair_fixtures.hpp"

namespace layered_repair_test {

namespace {

using namespace wrenfold;
using namespace wrenfold::layered;
using namespace wrenfold::repair_testing;

// The kept data gets extra entries for a cue and a user that the show does not have, while some
// real values are cleared. Equality with a new fixture at the end then shows both that the real
// values return and that the extra entries add nothing.
TEST(LayeredRepair, PutBackTouchesOnlyWhatIsStillThere) {
  ShowFile show = consistent_show();
  SetAsideData kept = set_aside_current_data(show);
  kept.cue_extensions.add(kGone, {clock_row()});
  kept.destination_annotations.add(kGone, {CueDestinationShape::circle, true});
  kept.users["nobody"] = UserOwnData{std::string("x"), {}, {}};
  // Cleared only after the data was set aside, so that the restore calls below have something to
  // bring back.
  show.cues[1].cueExtensions.clear();
  ann(show).activeSettingsSection.reset();
  migrations::restore_cue_extensions(show, kept.cue_extensions);
  restore_active_settings_section(show, kept.users);
  restore_destination_annotations(show, kept.destination_annotations);
  EXPECT_EQ(show, consistent_show());
}

TEST(LayeredRepair, DowngradeNumbersIdentifiersAndTheUpgradeBringsThemBack) {
  const ShowFile show = consistent_show();
  auto down = downgrade_for_sanitize(show);
  ASSERT_TRUE(down.ok()) << down.error();
  // Numbers start at 1 and follow the order of the cue list, so the second cue becomes 2 and the
  // maps lead from 2 back to its UUID.
  EXPECT_EQ(down->show.cues.at(0).id, 1u);
  EXPECT_EQ(down->show.cues.at(1).id, 2u);
  EXPECT_EQ(down->show.user_settings_by_username.at("ann").widgets_window_layout.widgets.size(), 1u);  // no OSC log
  EXPECT_EQ(down->maps.get("cues", 2), kCueB.to_string());
  int fresh = 0;
  // The source counts its calls, which makes any identifier that could not be found in the maps
  // visible.
  auto up = upgrade_from_sanitize(down->show, down->maps, [&] { return "fresh-" + std::to_string(++fresh); });
  ASSERT_TRUE(up.ok()) << up.error();
  // Zero calls means that every number met on the way up was resolved from the maps.
  EXPECT_EQ(fresh, 0);
  auto expected = show.cues;
  for (auto& cue : expected) {
    // These two fields do not survive the conversions alone; sanitize_references puts them back in
    // a later step, which this test does not run.
    cue.cueDestinationShape = CueDestinationShape::none;
    cue.cueDestinationStrikethrough = false;
  }
  // Rows come back grouped by kind in name order.
  expected[0].cueExtensions = {clock_row(), osc_row(kDestination), osc_row(std::nullopt), timer_row(kTimer)};
  // Only the cues are compared, because the OSC log widget dropped on the way down would make the
  // whole shows differ.
  EXPECT_EQ(up->cues, expected);
}

// The conversions around the numbered repair hold for every show the schemas can read; a value
// no reader takes back (a point that is not a finite number, an identifier text that is no
// UUID) breaks them, and the repair fails as a whole with the show left exactly as it was.
TEST(LayeredRepair, ABrokenConversionFailsTheRepairAndLeavesTheShow) {
  struct Case {
    const char* name;
    float x;  // the first cue's position or destination point
    bool destination;
    const char* error;
  };
  // Both rows put a number that is not finite into a point, but the error depends on where it
  // sits. In the plain position the reader names the NaN itself; inside a destination it tries the
  // variants and reports only that none matched.
  const Case cases[] = {
      {"a cue position that is not a number", std::numeric_limits<float>::quiet_NaN(), false,
       "downgraded show file deserializes: invalid value: floating point `NaN`, expected a finite f32"},
      {"an infinite destination point", std::numeric_limits<float>::infinity(), true,
       "downgraded show file deserializes: data did not match any variant of untagged enum CueDestination"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowFile show = consistent_show();
    // A reference into the show and not a copy. It stays usable through the failed repairs below
    // because they do not replace the show.
    auto& point = c.destination ? std::get<PagePositionDestination>(show.cues[0].cueDestination->target).pagePosition
                                : show.cues[0].cuePosition;
    const float finite = point.x;
    point.x = c.x;
    const ShowFile before = show;
    auto done = layered::sanitize_references(show);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(), c.error);
    // Runs on the same show after the first failure, so it also shows that the first call left the
    // broken value in place.
    auto report = layered::sanitize_references_with_report(show);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), c.error);
    // Untouched: the broken value is still there, and with it set back the show is the one given.
    EXPECT_FALSE(std::isfinite(point.x));
    // NaN compares unequal even to itself, so two identical shows holding it would not be equal.
    // The finite value goes into both the show and the expected copy before they are compared.
    point.x = finite;
    ShowFile expected = before;
    (c.destination ? std::get<PagePositionDestination>(expected.cues[0].cueDestination->target).pagePosition
                   : expected.cues[0].cuePosition)
        .x = finite;
    EXPECT_EQ(show, expected);
  }
}

TEST(LayeredRepair, AnUpgradeThatTheCurrentReaderRefusesIsAnError) {
  struct Case {
    const char* name;
    // Runs between the two conversions, so that the downgrade succeeds and the error can come only
    // from the upgrade.
    std::function<void(legacy::v0_12_4::ShowFile&, IdMaps&)> damage;
    const char* error;
  };
  // In the second row number 1 of the cue map is the first cue, so its text is put where a UUID is
  // expected. The reader accepts `c` as a hexadecimal digit and stops at `u`, which is position 2
  // counted from one.
  const Case cases[] = {
      {"a numbered cue whose position is not a number",
       [](legacy::v0_12_4::ShowFile& s, IdMaps&) { s.cues[0].cue_position.x = std::numeric_limits<float>::quiet_NaN(); },
       "upgraded show file deserializes: invalid value: floating point `NaN`, expected a finite f32 for field `x`"},
      {"an identifier map entry that is no UUID",
       [](legacy::v0_12_4::ShowFile&, IdMaps& maps) { maps.set("cues", 1, "cue-one"); },
       "upgraded show file deserializes: UUID parsing failed: invalid character: found `u` at 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto down = downgrade_for_sanitize(consistent_show());
    ASSERT_TRUE(down.ok()) << down.error();
    c.damage(down->show, down->maps);
    auto up = upgrade_from_sanitize(down->show, down->maps);
    ASSERT_FALSE(up.ok());
    EXPECT_EQ(up.error(), c.error);
  }
}

// The show has categories 5 and 6, timer 3 and cues 1 to 3. References that resolve are mixed with
// references that do not, and the settings that older generations lack are filled with values
// other than the defaults, so that losing one would show.
TEST(NumericGenerationRepair, RulesOnNumberedShowsAndWhatTheyLeaveAlone) {
  using namespace legacy;
  v0_12_4::ShowFile show;
  show.cue_categories.resize(2);
  show.cue_categories[0].id = 5;
  show.cue_categories[1].id = 6;
  show.settings.timers.resize(1);
  show.settings.timers[0].id = 3;
  show.cues.resize(3);
  for (std::uint32_t i = 0; i < 3; ++i) show.cues[i].id = i + 1;
  // Category 9 does not exist, so this cue should get 5, the first in the list. Cues 2 and 3 name
  // 6 and 5 and need no change.
  show.cues[0].cue_category = 9;
  // Three destinations, three cases: cue 1 points at itself and loses it, cue 2 points at cue 3
  // and keeps it, cue 3 points at a missing cue 8 and loses it.
  show.cues[0].cue_destination = v0_12_0::CueDestination{v0_12_0::CueIdDestination{1}};
  show.cues[1].cue_category = 6;
  show.cues[1].cue_destination = v0_12_0::CueDestination{v0_12_0::CueIdDestination{3}};
  show.cues[2].cue_category = 5;
  show.cues[2].cue_destination = v0_12_0::CueDestination{v0_12_0::CueIdDestination{8}};
  // Timer 4 is not in the list, which holds only 3, so the row should end at timer 0. The
  // stopwatch widget below names 7 and should end there too.
  show.cues[2].cue_extensions["timer"] = {{v0_10_2::TimerExtensionData{{}, std::nullopt, 4}}};
  show.cues[2].cue_extensions["osc"] = {{v0_10_2::OscExtensionData{"/a", 2}}};
  auto& user = show.user_settings_by_username["u"];
  // Key 0 matches no category and should go, 6 should keep its value, and the missing 5 should be
  // added as visible.
  user.view_settings.cue_category_visibility = {{0, v0_11_0::CueCategoryVisibility::hidden},
                                                {6, v0_11_0::CueCategoryVisibility::skipped}};
  user.performance_layout.widgets.resize(1);
  user.performance_layout.widgets[0].widget_type.value = v0_10_0::StopwatchData{7};
  // What the older generations cannot hold comes back unchanged.
  show.cues[1].ignored_warning_types = {v0_12_0::WarningType::obscuredCue};
  show.settings.disabled_warning_types = {v0_12_0::WarningType::cueNumberOutOfOrder};
  user.pdf_export_settings = {v0_12_4::PrintCueOptions::landscapePages, false, false};
  user.csv_export_settings.format = v0_12_1::CsvExportFormat::etcEos;
  user.csv_export_settings.etc_eos.cue_list_number = "9";
  user.disable_vertical_snapping = true;
  user.performance_cue_follow_mode = v0_9_4::PerformanceCueFollowMode::pageByPage;
  user.performance_cue_jump_position = 0.5;
  // The zoom level is not among the values the V0_12_2 layer keeps aside, so it has to survive the
  // conversions themselves.
  user.view_settings.zoom_level = 1.5;
  user.view_settings.table_view_options.column_widths = {{"notes", 90}};
  user.view_settings.document_window_states = {{v0_12_2::DocumentWindowType::OscLog, {1, 2, 3, 4, true}},
                                               {v0_12_2::DocumentWindowType::Widgets, {5, 6, 7, 8, true}}};
  // Taken after all the setup, as the repair overwrites the show and the old values are needed for
  // comparison.
  const v0_12_4::ShowFile before = show;
  migrations::sanitize_references(show);  // replaces the show: `user` is not to be used below
  const auto& kept = show.user_settings_by_username.at("u");
  const auto& was = before.user_settings_by_username.at("u");
  EXPECT_EQ(kept.pdf_export_settings, was.pdf_export_settings);
  EXPECT_EQ(kept.csv_export_settings, was.csv_export_settings);
  EXPECT_EQ(kept.disable_vertical_snapping, was.disable_vertical_snapping);
  EXPECT_EQ(kept.performance_cue_follow_mode, was.performance_cue_follow_mode);
  EXPECT_EQ(kept.performance_cue_jump_position, was.performance_cue_jump_position);
  EXPECT_EQ(kept.view_settings.zoom_level, was.view_settings.zoom_level);
  EXPECT_EQ(kept.view_settings.table_view_options, was.view_settings.table_view_options);
  EXPECT_EQ(kept.view_settings.document_window_states, was.view_settings.document_window_states);
  // The settings must be equal as a whole, so no timer 0 is added to the list although rows now
  // name it.
  EXPECT_EQ(show.settings, before.settings);
  EXPECT_EQ(show.cues[1].ignored_warning_types, before.cues[1].ignored_warning_types);
  EXPECT_EQ(show.cues[0].cue_category, 5u);
  EXPECT_EQ(show.cues[0].cue_destination, std::nullopt);  // itself
  EXPECT_EQ(show.cues[1].cue_destination, (v0_12_0::CueDestination{v0_12_0::CueIdDestination{3}}));
  EXPECT_EQ(show.cues[2].cue_destination, std::nullopt);  // no such cue
  EXPECT_EQ(std::get<v0_10_2::TimerExtensionData>(show.cues[2].cue_extensions["timer"][0].value).timer_id, 0u);
  EXPECT_EQ(std::get<v0_10_2::OscExtensionData>(show.cues[2].cue_extensions["osc"][0].value).network_destination_id,
            std::nullopt);
  EXPECT_EQ(kept.view_settings.cue_category_visibility,
            (std::map<std::uint32_t, v0_11_0::CueCategoryVisibility>{{5, v0_11_0::CueCategoryVisibility::visible},
                                                                    {6, v0_11_0::CueCategoryVisibility::skipped}}));
  EXPECT_EQ(std::get<v0_10_0::StopwatchData>(kept.performance_layout.widgets[0].widget_type.value).timer_id, 0u);
}

}  // namespace

}  // namespace layered_repair_test
