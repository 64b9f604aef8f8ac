// A show that uses every value the older generations cannot hold, with nothing dangling, and
// both forms of the reference repair, for the repair's tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/repair/reference_repair.hpp"
#include "common/repair/tests/layered/layered_repair.hpp"

namespace wrenfold::repair_testing {

inline Uuid id(const char* text) { return Uuid::from_literal(text); }

// Fixed identifiers let tests name the fixture's objects directly. consistent_show() assigns kGone
// to nothing, so tests use it wherever a reference has to dangle.
inline const Uuid kCueA = id("0190a000-0000-7000-8000-00000000000a");
inline const Uuid kCueB = id("0190a000-0000-7000-8000-00000000000b");
inline const Uuid kGone = id("0190a000-0000-7000-8000-0000000000ff");
inline const Uuid kTimer = id("0190a000-0000-7000-8000-000000000071");
inline const Uuid kDestination = id("0190a000-0000-7000-8000-000000000072");

// The row helpers build both the damaged and the expected rows. Comparing whole rows then shows
// that the repair changed the identifier and no other field.
inline CueExtensionData timer_row(Uuid timer) { return {TimerExtensionData{TimerCommand::start, std::nullopt, timer}}; }
inline CueExtensionData osc_row(std::optional<Uuid> destination) { return {OscExtensionData{"/go", destination}}; }
inline CueExtensionData clock_row() { return {ClockExtensionData{12345}}; }

// Each widget carries a stopwatch timer field whatever its kind; without an argument it holds a
// value-initialised Uuid.
inline WidgetInstance widget(const char* widget_id, WidgetKind kind, Uuid timer = {}) {
  WidgetInstance w;
  w.id = widget_id;
  w.widgetType.kind = kind;
  w.widgetType.stopwatch.timerId = timer;
  w.position = {HorizontalAnchor::right, VerticalAnchor::bottom, 12.5f, 40.0f};
  w.size = {300.0f, 200.0f};
  return w;
}

// A show with nothing dangling that uses every value the older generations cannot hold.
inline ShowFile consistent_show() {
  ShowFile show = default_show_file();
  // Replacing the identifier leaves stopwatch widgets that came with the default show naming the
  // old timer; the loop at the end points them at kTimer. front() needs the default show to have
  // at least one timer and one destination.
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
  // Tests address these rows by index: 0 clock, 1 timer, 2 OSC with a destination, 3 OSC without.
  // A new row belongs at the end.
  a.cueExtensions = {clock_row(), timer_row(kTimer), osc_row(kDestination), osc_row(std::nullopt)};
  a.ignoredWarningTypes = {WarningType::duplicateCueNumber};
  a.cueDestinationShape = CueDestinationShape::circle;
  a.cueDestinationStrikethrough = true;
  // Starts as a full copy of a, so notes, position and ignored warnings are shared and only the
  // fields set below differ.
  CueState b = a;
  b.id = kCueB;
  b.cueNumber = "2";
  b.cueCategory = show.cueCategories.at(1).id;
  // The only link from one cue to another in the show, valid because a is present under kCueA.
  b.cueDestination = CueDestination{CueIdDestination{kCueA}};
  b.cueExtensions = {{FlagExtensionData{true, std::string("check")}}};
  b.cueDestinationShape = CueDestinationShape::none;
  b.cueDestinationStrikethrough = false;
  // The order matters: tests take cues[0] as kCueA and cues[1] as kCueB.
  show.cues = {a, b};

  // A copy, so the default user stays in the show beside ann and ann inherits whatever is not set
  // below.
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
  // Differs from visible, the value the repair gives a category it adds, so a lost and recreated
  // entry can be told from one that was kept.
  ann.viewSettings.cueCategoryVisibility[lighting] = CueCategoryVisibility::skipped;
  ann.performanceLayout.widgets.push_back(widget("osc-log", WidgetKind::oscLog));
  // The stopwatch must stay first, since a test damages widgets[0]. This layout is replaced, while
  // the performance layout above only gains a widget.
  ann.widgetsWindowLayout.widgets = {widget("w1", WidgetKind::stopwatch, kTimer), widget("osc-log", WidgetKind::oscLog)};
  show.defaultUsername = "ann";
  // Moves the local settings into the map, so later changes must go through the map. It comes
  // before the loop so that ann's layouts are covered too.
  show.userSettingsByUsername.emplace("ann", std::move(ann));
  for (auto& [name, user] : show.userSettingsByUsername) {
    for (auto* layout : {&user.performanceLayout, &user.widgetsWindowLayout}) {
      for (auto& w : layout->widgets) {
        // Widgets of other kinds keep the timer value they have.
        if (w.widgetType.kind == WidgetKind::stopwatch) w.widgetType.stopwatch.timerId = kTimer;
      }
    }
  }
  return show;
}

// Returns a reference into the show, so edits take effect in place; at() throws if the user is
// absent.
inline UserSettings& ann(ShowFile& show) { return show.userSettingsByUsername.at("ann"); }

using Repair = base::Result<std::optional<std::string>, std::string> (*)(ShowFile&);
// A repair has three outcomes: an error, success with a report of changes, or success with an
// empty optional when nothing changed. The name labels failures in the test loops.
struct NamedRepair {
  const char* name;
  Repair run;
};
// The repair the program uses and the layered form it must agree with. The layered form knows
// only the reference rules, so it runs on cues told apart first, as the direct one does.
inline base::Result<std::optional<std::string>, std::string> direct_repair(ShowFile& show) {
  return sanitize_references_with_report(show);
}
inline base::Result<std::optional<std::string>, std::string> layered_repair(ShowFile& show) {
  const bool renamed = give_repeated_cue_ids_fresh_ones(show);
  auto report = layered::sanitize_references_with_report(show);
  // The layered repair does not know that cues were renamed and may find nothing else to mend. The
  // rename is then reported here, while an error is passed on unchanged.
  if (report.ok() && renamed) return std::optional<std::string>(std::string(kRepairReport));
  return report;
}
// The tests loop over this table, so a form added here has to meet all their expectations.
inline const NamedRepair kRepairs[] = {{"direct", &direct_repair}, {"layered", &layered_repair}};

// A failed repair records a test failure and yields a text that is neither empty nor
// kRepairReport, so it cannot pass for either normal outcome.
inline std::optional<std::string> report_of(const NamedRepair& repair, ShowFile& show) {
  auto report = repair.run(show);
  EXPECT_TRUE(report.ok()) << report.error();
  return report.ok() ? *report : std::optional<std::string>("(failed)");
}

// Takes the show by value, so the caller's stays as it was. The report is dropped, but a failed
// repair still fails the test through report_of.
inline ShowFile repaired(const NamedRepair& repair, ShowFile show) {
  report_of(repair, show);
  return show;
}

}  // namespace wrenfold::repair_testing
