// The steps from V0_10_2 to V0_12_2 on the show-file fixtures of each generation, and the
// downward conversions of the reference repair.
#include <gtest/gtest.h>

#include "common/legacy/read_check/read_check.hpp"
#include "common/migrations/downgrades.hpp"
#include "common/migrations/v0_10_2_to_v0_10_3.hpp"
#include "common/migrations/v0_10_3_to_v0_11_0.hpp"
#include "common/migrations/v0_11_0_to_v0_12_0.hpp"
#include "common/migrations/v0_12_0_to_v0_12_1.hpp"
#include "common/migrations/v0_12_1_to_v0_12_2.hpp"

namespace wrenfold::migrations::middle_steps_test {
namespace {

using namespace legacy;
using V = v0_11_0::CueCategoryVisibility;
using Visibility = std::map<std::uint32_t, V>;
using Follow = v0_9_4::PerformanceCueFollowMode;

// The path is built from WF_SOURCE_DIR, so the tests don't depend on the working directory. A show
// that can't be read is a non-fatal failure and comes back as a default-constructed Show; later
// checks may then fail as a consequence.
template <class Show>
Show fixture(const char* name) {
  const auto file = read_check::parse_file(std::string(WF_SOURCE_DIR "/app/files/wfx_file/tests/data/") + name);
  auto show = read_value<Show>(file.at("showFile"));
  EXPECT_TRUE(show) << name << ": " << show.error();
  return show ? *show : Show{};
}

// Overload resolution picks the entry point from the show's type; from there an overload makes one
// step and hands the result to the one above it. The order matters: an overload must follow the
// one it calls, which otherwise isn't found. A further older generation needs one more line at the
// end.
v0_12_2::ShowFile to_v0_12_2(v0_12_1::ShowFile show) { return migrate_v0_12_1_to_v0_12_2(std::move(show)); }
v0_12_2::ShowFile to_v0_12_2(v0_12_0::ShowFile show) { return to_v0_12_2(migrate_v0_12_0_to_v0_12_1(std::move(show))); }
v0_12_2::ShowFile to_v0_12_2(v0_11_0::ShowFile show) { return to_v0_12_2(migrate_v0_11_0_to_v0_12_0(std::move(show))); }
v0_12_2::ShowFile to_v0_12_2(v0_10_3::ShowFile show) { return to_v0_12_2(migrate_v0_10_3_to_v0_11_0(std::move(show))); }
v0_12_2::ShowFile to_v0_12_2(v0_10_2::ShowFile show) { return to_v0_12_2(migrate_v0_10_2_to_v0_10_3(std::move(show))); }

// Throws when the cue has no destination or one that names a cue, so a test that calls it also
// asserts the kind. The reference points into the cue, which must outlive it.
const v0_12_0::PagePositionDestination& page_destination(const v0_12_0::CueState& cue) {
  return std::get<v0_12_0::PagePositionDestination>(cue.cue_destination.value().value);
}

// Five steps run in a row here, and the same result is asked at the end of a V0_10_3 fixture,
// which enters the chain one step later.
TEST(MiddleSteps, V0_10_2ShowAtV0_12_2) {
  const auto show = to_v0_12_2(fixture<v0_10_2::ShowFile>("v0_10_2_full.wfx"));
  ASSERT_EQ(show.cues.size(), 3u);
  // The destination mark stays; its second point is dropped.
  EXPECT_EQ(page_destination(show.cues[0]).page_position, (v0_7_1::PagePoint{120.5f, 40.0f, 1}));
  EXPECT_FALSE(page_destination(show.cues[0]).highlight_position);
  EXPECT_FALSE(show.cues[1].cue_destination);  // a second point without its mark
  EXPECT_EQ(page_destination(show.cues[2]).page_position, (v0_7_1::PagePoint{50.0f, 60.0f, 2}));
  EXPECT_FALSE(page_destination(show.cues[2]).highlight_position);
  // A V0_10_2 cue holds one extension per key, and V0_12_2 a list, so the lists have one entry.
  // The loop would also pass on an empty map; the count after it rules that out.
  for (const auto& [key, list] : show.cues[0].cue_extensions) EXPECT_EQ(list.size(), 1u) << key;
  EXPECT_EQ(show.cues[0].cue_extensions.size(), 4u);
  EXPECT_TRUE(show.cues[0].ignored_warning_types.empty());

  const auto& ada = show.user_settings_by_username.at("Ada");
  // V0_10_2 keeps the ids a user sees; the newer form has a state for each category of the show.
  // Ada's list gives 1 and 5 visible and 2 hidden, and for Bo, below, all three are hidden.
  EXPECT_EQ(ada.view_settings.cue_category_visibility, (Visibility{{1, V::visible}, {2, V::hidden}, {5, V::visible}}));
  EXPECT_EQ(ada.view_settings.current_window, v0_7_1::WindowType::table);
  // Overall zoom 1.25 and table zoom 0.75 differ, so a mix-up of the two would show.
  EXPECT_EQ(ada.view_settings.zoom_level, 1.25);
  EXPECT_EQ(ada.view_settings.table_view_options, (v0_12_2::TableViewOptions{0.75, {}}));
  EXPECT_EQ(ada.view_settings.show_view_mode, v0_10_0::ShowViewMode::performanceMode);
  // The window state gives one entry, for Widgets, with false added as fifth value; without a
  // state, as for Bo, there is no entry.
  EXPECT_EQ(ada.view_settings.document_window_states,
            (std::map<v0_12_2::DocumentWindowType, v0_12_2::DocumentWindowState>{
                {v0_12_2::DocumentWindowType::Widgets, {10, 20, 300, 200, false}}}));
  ASSERT_EQ(ada.performance_layout.widgets.size(), 2u);
  EXPECT_EQ(std::get<v0_11_0::StopwatchData>(ada.performance_layout.widgets[1].widget_type.value).timer_id, 4u);
  EXPECT_TRUE(std::holds_alternative<v0_11_0::CollaborationUsers>(ada.widgets_window_layout.widgets.at(0).widget_type.value));
  // The show's follow mode is dropped: every user follows always.
  EXPECT_EQ(ada.performance_cue_follow_mode, Follow::alwaysFollow);
  EXPECT_EQ(ada.performance_cue_jump_position, 0.0);
  EXPECT_EQ(ada.pdf_export_settings, v0_12_2::default_pdf_export_settings());
  EXPECT_EQ(ada.csv_export_settings, v0_12_1::CsvExportSettings{});

  const auto& bo = show.user_settings_by_username.at("Bo");
  EXPECT_EQ(bo.view_settings.cue_category_visibility, (Visibility{{1, V::hidden}, {2, V::hidden}, {5, V::hidden}}));
  EXPECT_TRUE(bo.view_settings.document_window_states.empty());
  EXPECT_EQ(bo.view_settings.table_view_options.zoom_level, 1.5);
  EXPECT_TRUE(bo.widgets_window_layout.widgets.empty());

  EXPECT_TRUE(show.settings.disabled_warning_types.empty());
  EXPECT_EQ(show.settings.timers.size(), 2u);
  EXPECT_EQ(show.settings.network_destinations.at(1).name, "Desk");
  EXPECT_EQ(show.default_username, std::optional<std::string>("Ada"));
  EXPECT_EQ(show.cue_categories.size(), 3u);

  // V0_10_3 holds the same show with its extensions listed.
  EXPECT_EQ(to_v0_12_2(fixture<v0_10_3::ShowFile>("v0_10_3_full.wfx")), show);
}

TEST(MiddleSteps, V0_11_0AndV0_12ShowsAtV0_12_2) {
  const auto eleven = to_v0_12_2(fixture<v0_11_0::ShowFile>("v0_11_0_full.wfx"));
  const auto& ada = eleven.user_settings_by_username.at("Ada");
  // V0_11_0 already stores a state per id, so skipped survives, which a list of visible ids
  // couldn't express.
  EXPECT_EQ(ada.view_settings.cue_category_visibility,
            (Visibility{{1, V::visible}, {2, V::hidden}, {5, V::skipped}, {42, V::visible}}));
  EXPECT_TRUE(std::holds_alternative<v0_11_0::TimerList>(ada.widgets_window_layout.widgets.at(0).widget_type.value));

  const auto twelve = to_v0_12_2(fixture<v0_12_0::ShowFile>("v0_12_0_full.wfx"));
  const auto& cue = twelve.cues.at(0);
  EXPECT_EQ(cue.ignored_warning_types,
            (std::vector<v0_12_0::WarningType>{v0_12_0::WarningType::obscuredCue, v0_12_0::WarningType::duplicateCueNumber}));
  EXPECT_EQ(std::get<v0_12_0::CueIdDestination>(twelve.cues.at(1).cue_destination->value).cue_id, 1u);
  EXPECT_FALSE(twelve.cues.at(2).cue_destination);
  const auto& user = twelve.user_settings_by_username.at("Ada");
  EXPECT_EQ(user.pdf_export_settings, (v0_12_0::PdfExportSettings{v0_12_0::PrintCueOptions::pageLabelsOnly, true, false}));
  using v0_12_0::CsvColumn;
  // A V0_12_0 export has columns and a visibility option but no format, so it becomes
  // standardTable. The visibility option is found in the etcEos half too, whose cue list number
  // starts as "1".
  EXPECT_EQ(user.csv_export_settings.format, v0_12_1::CsvExportFormat::standardTable);
  EXPECT_EQ(user.csv_export_settings.standard_table.selected_columns,
            (std::vector<CsvColumn>{CsvColumn::cueNumber, CsvColumn::notes}));
  EXPECT_EQ(user.csv_export_settings.etc_eos,
            (v0_12_1::EtcEosCsvExportSettings{"1", v0_12_0::CsvVisbilityOption::onlyVisibleCues}));

  const auto last = to_v0_12_2(fixture<v0_12_1::ShowFile>("v0_12_1_full.wfx"));
  const auto& eos = last.user_settings_by_username.at("Ada");
  // V0_12_1 already has both halves, so the format and cue list number 3 are kept and not reset to
  // the defaults.
  EXPECT_EQ(eos.csv_export_settings.format, v0_12_1::CsvExportFormat::etcEos);
  EXPECT_EQ(eos.csv_export_settings.etc_eos.cue_list_number, "3");
  EXPECT_EQ(eos.performance_cue_follow_mode, Follow::alwaysFollow);
  EXPECT_EQ(eos.performance_cue_jump_position, 0.0);
  EXPECT_EQ(last.user_settings_by_username.at("Bo").performance_cue_jump_position, 0.0);
}

TEST(MiddleSteps, MinimalShowsKeepTheirDefaultUser) {
  const auto old = to_v0_12_2(fixture<v0_10_2::ShowFile>("v0_10_2_minimal.wfx"));
  const auto& user = old.user_settings_by_username.at("__default__");
  EXPECT_TRUE(user.view_settings.cue_category_visibility.empty());  // the show has no categories
  EXPECT_EQ(user.performance_layout.widgets, v0_11_0::default_widgets_v0_12());
  EXPECT_TRUE(user.widgets_window_layout.widgets.empty());
  EXPECT_EQ(user.performance_cue_follow_mode, Follow::alwaysFollow);

  // Unlike the V0_10_2 show above, these come out with four visible categories and with default
  // widgets in the widgets window.
  for (const auto& show : {to_v0_12_2(fixture<v0_11_0::ShowFile>("v0_11_0_minimal.wfx")),
                           to_v0_12_2(fixture<v0_12_0::ShowFile>("v0_12_0_minimal.wfx")),
                           to_v0_12_2(fixture<v0_12_1::ShowFile>("v0_12_1_minimal.wfx"))}) {
    const auto& defaults = show.user_settings_by_username.at("__default__");
    EXPECT_EQ(defaults.view_settings.cue_category_visibility,
              (Visibility{{1, V::visible}, {2, V::visible}, {3, V::visible}, {4, V::visible}}));
    EXPECT_EQ(defaults.widgets_window_layout.widgets, v0_11_0::default_widgets_v0_12());
    EXPECT_EQ(defaults.pdf_export_settings, v0_12_2::default_pdf_export_settings());
  }
}

TEST(MiddleSteps, FollowSettingsOfV0_12_1AreDropped) {
  for (Follow mode : {Follow::pageByPage, Follow::jumpWhenOffScreen}) {
    auto show = fixture<v0_12_1::ShowFile>("v0_12_1_minimal.wfx");
    // Neither mode is alwaysFollow and 0.5 isn't 0, so a value carried over would be noticed. The
    // second user makes sure that the reset reaches more than the default one.
    show.settings.performance_cue_follow_mode = mode;
    show.settings.performance_cue_jump_position = 0.5;
    show.user_settings_by_username["second"] = show.user_settings_by_username.at("__default__");
    const auto migrated = migrate_v0_12_1_to_v0_12_2(std::move(show));
    ASSERT_EQ(migrated.user_settings_by_username.size(), 2u);
    for (const auto& [name, user] : migrated.user_settings_by_username) {
      EXPECT_EQ(user.performance_cue_follow_mode, Follow::alwaysFollow) << name;
      EXPECT_EQ(user.performance_cue_jump_position, 0.0) << name;
    }
  }
}

// Both page points set: only the mark is kept; a second point alone gives no destination.
TEST(MiddleSteps, SecondPagePointOfV0_11_0IsDropped) {
  // The points have different coordinates, so the check tells which of them was kept.
  v0_11_0::CueState both;
  both.page_position = v0_7_1::PagePoint{1.0f, 2.0f, 1};
  both.page_position2 = v0_7_1::PagePoint{3.0f, 4.0f, 1};
  const auto kept = migrate_cue_v0_11_0_to_v0_12_0(both);
  EXPECT_EQ(page_destination(kept).page_position, (v0_7_1::PagePoint{1.0f, 2.0f, 1}));
  EXPECT_FALSE(page_destination(kept).highlight_position);
  v0_11_0::CueState second_only;
  second_only.page_position2 = v0_7_1::PagePoint{3.0f, 4.0f, 1};
  EXPECT_FALSE(migrate_cue_v0_11_0_to_v0_12_0(second_only).cue_destination);
}

TEST(MiddleSteps, DowngradesForTheRepair) {
  auto four = read_value<v0_12_4::ShowFile>(
      read_check::parse_file(WF_SOURCE_DIR "/app/files/wfx_file/tests/data/v0_12_4_minimal.wfx").at("showFile"));
  ASSERT_TRUE(four) << four.error();
  // V0_12_2 has no landscapePages, so the way down must choose a value it knows: seperatePageOdd.
  EXPECT_EQ(four->user_settings_by_username.at("__default__").pdf_export_settings.print_with_cues,
            v0_12_4::PrintCueOptions::landscapePages);
  const auto two = downgrade_v0_12_4_to_v0_12_2(*four);
  EXPECT_EQ(two.user_settings_by_username.at("__default__").pdf_export_settings.print_with_cues,
            v0_12_0::PrintCueOptions::seperatePageOdd);

  auto full = to_v0_12_2(fixture<v0_12_1::ShowFile>("v0_12_1_full.wfx"));
  full.settings.disabled_warning_types = {v0_12_0::WarningType::obscuredCue};
  // A second window entry with other numbers: the way down must pick the Widgets one, 10, 20, 300,
  // 200, and not this one.
  full.user_settings_by_username.at("Ada").view_settings.document_window_states[v0_12_2::DocumentWindowType::Pdf] = {
      1, 1, 1, 1, true};
  const auto one = downgrade_v0_12_2_to_v0_12_1(full);
  const auto& ada = one.user_settings_by_username.at("Ada");
  EXPECT_EQ(ada.widgets_window_state, (v0_9_6::WidgetsWindowState{10, 20, 300, 200}));
  EXPECT_FALSE(one.user_settings_by_username.at("Bo").widgets_window_state);
  EXPECT_EQ(ada.table_view_options.zoom_level, 0.75);
  EXPECT_EQ(one.settings.performance_cue_follow_mode, Follow::alwaysFollow);
  // V0_12_1 keeps follow mode and jump position once per show and not per user, so the downgrade
  // has to fill them there.
  EXPECT_EQ(one.settings.performance_cue_jump_position, 0.0);

  const auto zero = downgrade_v0_12_1_to_v0_12_0(one);
  // Ada's export was etcEos with list number 3. The V0_12_0 record has no place for either, and
  // what remains is all columns and onlyVisibleCues.
  EXPECT_EQ(zero.user_settings_by_username.at("Ada").csv_export_settings,
            (v0_12_0::CsvExportSettings{v0_12_0::all_csv_columns(), v0_12_0::CsvVisbilityOption::onlyVisibleCues}));
  // Down and up again: what the older forms hold survives.
  const auto back = migrate_v0_12_0_to_v0_12_1(zero);
  EXPECT_EQ(back.cues, one.cues);
  EXPECT_EQ(back.user_settings_by_username.at("Ada").cue_category_visibility, ada.cue_category_visibility);

  const auto eleven = downgrade_v0_12_0_to_v0_11_0(zero);
  // The highlight position goes down as the second page point.
  EXPECT_EQ(eleven.cues.at(0).page_position2, (v0_7_1::PagePoint{180.0f, 30.0f, 1}));
  EXPECT_FALSE(eleven.cues.at(1).page_position);  // a cue destination has no page points
  // The way up drops the second page point again, as SecondPagePointOfV0_11_0IsDropped shows, so
  // just the mark is compared and not the whole destination.
  EXPECT_EQ(page_destination(migrate_v0_11_0_to_v0_12_0(eleven).cues.at(0)).page_position,
            page_destination(zero.cues.at(0)).page_position);
}

}  // namespace
}  // namespace wrenfold::migrations::middle_steps_test
