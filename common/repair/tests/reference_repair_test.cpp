#include "common/repair/reference_repair.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "common/repair/numeric_generation_repair.hpp"

namespace {

using namespace wrenfold;

Uuid id(const char* text) { return Uuid::from_literal(text); }

const Uuid kCueA = id("0190a000-0000-7000-8000-00000000000a");
const Uuid kCueB = id("0190a000-0000-7000-8000-00000000000b");
const Uuid kGone = id("0190a000-0000-7000-8000-0000000000ff");
const Uuid kTimer = id("0190a000-0000-7000-8000-000000000071");
const Uuid kDestination = id("0190a000-0000-7000-8000-000000000072");

CueExtensionData timer_row(Uuid timer) { return {TimerExtensionData{TimerCommand::start, std::nullopt, timer}}; }
CueExtensionData osc_row(std::optional<Uuid> destination) { return {OscExtensionData{"/go", destination}}; }
CueExtensionData clock_row() { return {ClockExtensionData{12345}}; }

WidgetInstance widget(const char* widget_id, WidgetKind kind, Uuid timer = {}) {
  WidgetInstance w;
  w.id = widget_id;
  w.widgetType.kind = kind;
  w.widgetType.stopwatch.timerId = timer;
  w.position = {HorizontalAnchor::right, VerticalAnchor::bottom, 12.5f, 40.0f};
  w.size = {300.0f, 200.0f};
  return w;
}

// A show with nothing dangling that uses every value the older generations cannot hold.
ShowFile consistent_show() {
  ShowFile show = default_show_file();
  show.settings.timers.front().id = kTimer;
  show.settings.networkDestinations.front().id = kDestination;
  show.settings.disabledWarningTypes = {WarningType::obscuredCue};
  const Uuid lighting = show.cueCategories.at(0).id;

  CueState a;
  a.id = kCueA;
  a.cueNumber = "1";
  a.cueCategory = lighting;
  a.cueNotes = "standby";
  a.cueDestination = CueDestination{PagePositionDestination{{10, 20, 1}, PagePoint{30, 40, 2}}};
  a.cuePosition = {1.5f, 2.5f, 1};
  a.cueExtensions = {clock_row(), timer_row(kTimer), osc_row(kDestination), osc_row(std::nullopt)};
  a.ignoredWarningTypes = {WarningType::duplicateCueNumber};
  a.cueDestinationShape = CueDestinationShape::circle;
  a.cueDestinationStrikethrough = true;
  CueState b = a;
  b.id = kCueB;
  b.cueNumber = "2";
  b.cueCategory = show.cueCategories.at(1).id;
  b.cueDestination = CueDestination{CueIdDestination{kCueA}};
  b.cueExtensions = {{FlagExtensionData{true, std::string("check")}}};
  b.cueDestinationShape = CueDestinationShape::none;
  b.cueDestinationStrikethrough = false;
  show.cues = {a, b};

  UserSettings ann = show.userSettingsByUsername.at(std::string(kDefaultUsername));
  ann.activeSettingsSection = "timers";
  ann.pdfExportSettings = {PrintCueOptions::landscapePages, false, false};
  ann.csvExportSettings.format = CsvExportFormat::etcEos;
  ann.csvExportSettings.etcEos.cueListNumber = "7";
  ann.disableHorizontalSnapping = true;
  ann.disableVerticalSnapping = true;
  ann.performanceCueFollowMode = PerformanceCueFollowMode::pageByPage;
  ann.performanceCueJumpPosition = 0.25;
  ann.viewSettings.zoomLevel = 1.75;
  ann.viewSettings.showViewMode = ShowViewMode::performanceMode;
  ann.viewSettings.tableViewOptions.columnWidths = {{"notes", 120}, {"cueNumber", 40}};
  ann.viewSettings.documentWindowStates = {{DocumentWindowType::Pdf, {-5, 10, 800, 600, true}},
                                           {DocumentWindowType::Widgets, {0, 0, 300, 200, false}},
                                           {DocumentWindowType::OscLog, {7, 8, 9, 10, true}}};
  ann.viewSettings.cueCategoryVisibility[lighting] = CueCategoryVisibility::skipped;
  ann.performanceLayout.widgets.push_back(widget("osc-log", WidgetKind::oscLog));
  ann.widgetsWindowLayout.widgets = {widget("w1", WidgetKind::stopwatch, kTimer), widget("osc-log", WidgetKind::oscLog)};
  show.defaultUsername = "ann";
  show.userSettingsByUsername.emplace("ann", std::move(ann));
  for (auto& [name, user] : show.userSettingsByUsername) {
    for (auto* layout : {&user.performanceLayout, &user.widgetsWindowLayout}) {
      for (auto& w : layout->widgets) {
        if (w.widgetType.kind == WidgetKind::stopwatch) w.widgetType.stopwatch.timerId = kTimer;
      }
    }
  }
  return show;
}

ShowFile repaired(ShowFile show) {
  auto done = sanitize_references(show);
  EXPECT_TRUE(done.ok()) << done.error();
  return show;
}

std::optional<std::string> report_of(ShowFile& show) {
  auto report = sanitize_references_with_report(show);
  EXPECT_TRUE(report.ok()) << report.error();
  return report.ok() ? *report : std::optional<std::string>("(failed)");
}

UserSettings& ann(ShowFile& show) { return show.userSettingsByUsername.at("ann"); }

TEST(ReferenceRepair, AConsistentShowComesOutUnchangedWithoutReport) {
  ShowFile show = consistent_show();
  const ShowFile before = show;
  EXPECT_EQ(report_of(show), std::nullopt);
  EXPECT_EQ(show, before);
  EXPECT_EQ(kRepairReport.size(), 63u);
}

// Each row breaks one reference of the consistent show; `check` sees the repaired show.
struct RepairCase {
  const char* name;
  std::function<void(ShowFile&)> damage;
  std::function<void(const ShowFile&)> check;
  bool reported;
};

TEST(ReferenceRepair, DanglingReferencesAreMended) {
  const RepairCase cases[] = {
      {"cue category that names nothing gets the first category",
       [](ShowFile& s) { s.cues[1].cueCategory = kGone; },
       [](const ShowFile& s) { EXPECT_EQ(s.cues[1].cueCategory, s.cueCategories[0].id); }, true},
      {"visibility gains a missing category as visible and loses a stale one",
       [](ShowFile& s) {
         auto& visibility = ann(s).viewSettings.cueCategoryVisibility;
         visibility.erase(s.cueCategories[3].id);
         visibility[kGone] = CueCategoryVisibility::hidden;
       },
       [](const ShowFile& s) {
         const auto& visibility = s.userSettingsByUsername.at("ann").viewSettings.cueCategoryVisibility;
         EXPECT_EQ(visibility.size(), 4u);
         EXPECT_EQ(visibility.at(s.cueCategories[3].id), CueCategoryVisibility::visible);
         EXPECT_EQ(visibility.at(s.cueCategories[0].id), CueCategoryVisibility::skipped);
       },
       true},
      {"timer row naming a deleted timer names the default timer",
       [](ShowFile& s) { s.cues[0].cueExtensions[1] = timer_row(kGone); },
       [](const ShowFile& s) { EXPECT_EQ(s.cues[0].cueExtensions[1], timer_row(default_timer_id())); }, true},
      {"with no timers at all every timer row names the default timer",
       [](ShowFile& s) {
         s.settings.timers.clear();
       },
       [](const ShowFile& s) { EXPECT_EQ(s.cues[0].cueExtensions[1], timer_row(default_timer_id())); }, true},
      {"OSC row naming a deleted destination loses it; one without stays",
       [](ShowFile& s) { s.cues[0].cueExtensions[2] = osc_row(kGone); },
       [](const ShowFile& s) {
         EXPECT_EQ(s.cues[0].cueExtensions[2], osc_row(std::nullopt));
         EXPECT_EQ(s.cues[0].cueExtensions[3], osc_row(std::nullopt));
         EXPECT_EQ(s.cues[0].cueExtensions[0], clock_row());
       },
       true},
      {"stopwatch widget of a deleted timer keeps its timer",
       [](ShowFile& s) { ann(s).widgetsWindowLayout.widgets[0].widgetType.stopwatch.timerId = kGone; },
       [](const ShowFile& s) {
         EXPECT_EQ(s.userSettingsByUsername.at("ann").widgetsWindowLayout.widgets[0].widgetType.stopwatch.timerId,
                   kGone);
       },
       false},
      {"destination at the cue itself goes",
       [](ShowFile& s) { s.cues[1].cueDestination = CueDestination{CueIdDestination{kCueB}}; },
       [](const ShowFile& s) { EXPECT_EQ(s.cues[1].cueDestination, std::nullopt); }, true},
      {"destination at a cue that does not exist goes",
       [](ShowFile& s) { s.cues[1].cueDestination = CueDestination{CueIdDestination{kGone}}; },
       [](const ShowFile& s) { EXPECT_EQ(s.cues[1].cueDestination, std::nullopt); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowFile show = consistent_show();
    c.damage(show);
    const ShowFile damaged = show;
    const auto report = report_of(show);
    EXPECT_EQ(report.has_value(), c.reported);
    if (report) EXPECT_EQ(*report, kRepairReport);
    c.check(show);
    // Everything the older generations cannot hold is as it was.
    EXPECT_EQ(show.settings.disabledWarningTypes, damaged.settings.disabledWarningTypes);
    EXPECT_EQ(show.cues[0].cueDestination, damaged.cues[0].cueDestination);
    EXPECT_EQ(show.cues[0].ignoredWarningTypes, damaged.cues[0].ignoredWarningTypes);
    EXPECT_EQ(show.cues[0].cueDestinationShape, CueDestinationShape::circle);
    EXPECT_TRUE(show.cues[0].cueDestinationStrikethrough);
    const UserSettings& before = damaged.userSettingsByUsername.at("ann");
    const UserSettings& after = show.userSettingsByUsername.at("ann");
    EXPECT_EQ(after.activeSettingsSection, before.activeSettingsSection);
    EXPECT_EQ(after.pdfExportSettings, before.pdfExportSettings);
    EXPECT_EQ(after.csvExportSettings, before.csvExportSettings);
    EXPECT_EQ(after.performanceLayout, before.performanceLayout);
    EXPECT_EQ(after.widgetsWindowLayout, before.widgetsWindowLayout);
    EXPECT_EQ(after.viewSettings.documentWindowStates, before.viewSettings.documentWindowStates);
    EXPECT_EQ(after.viewSettings.tableViewOptions, before.viewSettings.tableViewOptions);
    EXPECT_EQ(after.disableHorizontalSnapping, before.disableHorizontalSnapping);
    EXPECT_EQ(after.performanceCueFollowMode, before.performanceCueFollowMode);
    EXPECT_EQ(after.performanceCueJumpPosition, before.performanceCueJumpPosition);
    // A repaired show is a fixed point: a second repair changes nothing.
    ShowFile again = show;
    EXPECT_EQ(report_of(again), std::nullopt);
    EXPECT_EQ(again, show);
  }
}

TEST(ReferenceRepair, ACategoryNothingCanReplaceKeepsItsIdentifier) {
  ShowFile show = consistent_show();
  show.cueCategories.clear();
  for (auto& [name, user] : show.userSettingsByUsername) user.viewSettings.cueCategoryVisibility.clear();
  const Uuid own = show.cues[0].cueCategory;
  const ShowFile once = repaired(show);
  EXPECT_EQ(once.cues[0].cueCategory, own);
  EXPECT_EQ(once, show);
  EXPECT_EQ(repaired(once), once);
}

TEST(ReferenceRepair, CuesSharingAnIdentifierKeepTheirOwnData) {
  ShowFile show = consistent_show();
  show.cues[1].id = kCueA;
  show.cues[1].cueDestination.reset();
  show.cues[1].cueExtensions = {timer_row(kTimer)};
  const ShowFile before = show;
  const ShowFile after = repaired(show);
  ASSERT_EQ(after.cues.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(after.cues[i].id, kCueA);
    EXPECT_EQ(after.cues[i].cueExtensions, before.cues[i].cueExtensions) << i;
    EXPECT_EQ(after.cues[i].cueDestinationShape, before.cues[i].cueDestinationShape) << i;
    EXPECT_EQ(after.cues[i].cueDestinationStrikethrough, before.cues[i].cueDestinationStrikethrough) << i;
  }
  EXPECT_EQ(repaired(after), after);
}

TEST(ReferenceRepair, PutBackTouchesOnlyWhatIsStillThere) {
  ShowFile show = consistent_show();
  SetAsideData kept = set_aside_current_data(show);
  kept.cue_extensions.add(kGone, {clock_row()});
  kept.destination_annotations.add(kGone, {CueDestinationShape::circle, true});
  kept.users["nobody"] = UserOwnData{std::string("x"), {}, {}};
  show.cues[1].cueExtensions.clear();
  ann(show).activeSettingsSection.reset();
  migrations::restore_cue_extensions(show, kept.cue_extensions);
  restore_active_settings_section(show, kept.users);
  restore_destination_annotations(show, kept.destination_annotations);
  EXPECT_EQ(show, consistent_show());
}

TEST(ReferenceRepair, DowngradeNumbersIdentifiersAndTheUpgradeBringsThemBack) {
  const ShowFile show = consistent_show();
  auto down = downgrade_for_sanitize(show);
  ASSERT_TRUE(down.ok()) << down.error();
  EXPECT_EQ(down->show.cues.at(0).id, 1u);
  EXPECT_EQ(down->show.cues.at(1).id, 2u);
  EXPECT_EQ(down->show.user_settings_by_username.at("ann").widgets_window_layout.widgets.size(), 1u);  // no OSC log
  EXPECT_EQ(down->maps.get("cues", 2), kCueB.to_string());
  int fresh = 0;
  auto up = upgrade_from_sanitize(down->show, down->maps, [&] { return "fresh-" + std::to_string(++fresh); });
  ASSERT_TRUE(up.ok()) << up.error();
  EXPECT_EQ(fresh, 0);
  auto expected = show.cues;
  for (auto& cue : expected) {
    cue.cueDestinationShape = CueDestinationShape::none;
    cue.cueDestinationStrikethrough = false;
  }
  // Rows come back grouped by kind in name order.
  expected[0].cueExtensions = {clock_row(), osc_row(kDestination), osc_row(std::nullopt), timer_row(kTimer)};
  EXPECT_EQ(up->cues, expected);
}

// The conversions around the numbered repair hold for every show the schemas can read; a value
// no reader takes back (a point that is not a finite number, an identifier text that is no
// UUID) breaks them, and the repair fails as a whole with the show left exactly as it was.
TEST(ReferenceRepair, ABrokenConversionFailsTheRepairAndLeavesTheShow) {
  struct Case {
    const char* name;
    float x;  // the first cue's position or destination point
    bool destination;
    const char* error;
  };
  const Case cases[] = {
      {"a cue position that is not a number", std::numeric_limits<float>::quiet_NaN(), false,
       "downgraded show file deserializes: invalid value: floating point `NaN`, expected a finite f32"},
      {"an infinite destination point", std::numeric_limits<float>::infinity(), true,
       "downgraded show file deserializes: data did not match any variant of untagged enum CueDestination"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowFile show = consistent_show();
    auto& point = c.destination ? std::get<PagePositionDestination>(show.cues[0].cueDestination->target).pagePosition
                                : show.cues[0].cuePosition;
    const float finite = point.x;
    point.x = c.x;
    const ShowFile before = show;
    auto done = sanitize_references(show);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(), c.error);
    auto report = sanitize_references_with_report(show);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), c.error);
    // Untouched: the broken value is still there, and with it set back the show is the one given.
    EXPECT_FALSE(std::isfinite(point.x));
    point.x = finite;
    ShowFile expected = before;
    (c.destination ? std::get<PagePositionDestination>(expected.cues[0].cueDestination->target).pagePosition
                   : expected.cues[0].cuePosition)
        .x = finite;
    EXPECT_EQ(show, expected);
  }
}

TEST(ReferenceRepair, AnUpgradeThatTheCurrentReaderRefusesIsAnError) {
  struct Case {
    const char* name;
    std::function<void(legacy::v0_12_4::ShowFile&, IdMaps&)> damage;
    const char* error;
  };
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
  show.cues[0].cue_category = 9;
  show.cues[0].cue_destination = v0_12_0::CueDestination{v0_12_0::CueIdDestination{1}};
  show.cues[1].cue_category = 6;
  show.cues[1].cue_destination = v0_12_0::CueDestination{v0_12_0::CueIdDestination{3}};
  show.cues[2].cue_category = 5;
  show.cues[2].cue_destination = v0_12_0::CueDestination{v0_12_0::CueIdDestination{8}};
  show.cues[2].cue_extensions["timer"] = {{v0_10_2::TimerExtensionData{{}, std::nullopt, 4}}};
  show.cues[2].cue_extensions["osc"] = {{v0_10_2::OscExtensionData{"/a", 2}}};
  auto& user = show.user_settings_by_username["u"];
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
  user.view_settings.zoom_level = 1.5;
  user.view_settings.table_view_options.column_widths = {{"notes", 90}};
  user.view_settings.document_window_states = {{v0_12_2::DocumentWindowType::OscLog, {1, 2, 3, 4, true}},
                                               {v0_12_2::DocumentWindowType::Widgets, {5, 6, 7, 8, true}}};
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
