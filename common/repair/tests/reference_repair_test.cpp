#include "common/repair/reference_repair.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "common/repair/tests/repair_fixtures.hpp"

namespace reference_repair_test {

namespace {

using namespace wrenfold;
using namespace wrenfold::repair_testing;

TEST(ReferenceRepair, AConsistentShowComesOutUnchangedWithoutReport) {
  for (const auto& repair : kRepairs) {
    SCOPED_TRACE(repair.name);
    ShowFile show = consistent_show();
    const ShowFile before = show;
    EXPECT_EQ(report_of(repair, show), std::nullopt);
    EXPECT_EQ(show, before);
  }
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
      {"cue category that names nothing gets the first category", [](ShowFile& s) { s.cues[1].cueCategory = kGone; },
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
      {"with no timers at all every timer row names the default timer", [](ShowFile& s) { s.settings.timers.clear(); },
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
  for (const auto& repair : kRepairs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(repair.name);
      SCOPED_TRACE(c.name);
      ShowFile show = consistent_show();
      c.damage(show);
      const ShowFile damaged = show;
      const auto report = report_of(repair, show);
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
      EXPECT_EQ(report_of(repair, again), std::nullopt);
      EXPECT_EQ(again, show);
    }
  }
}

TEST(ReferenceRepair, ACategoryNothingCanReplaceKeepsItsIdentifier) {
  for (const auto& repair : kRepairs) {
    SCOPED_TRACE(repair.name);
    ShowFile show = consistent_show();
    show.cueCategories.clear();
    for (auto& [name, user] : show.userSettingsByUsername) user.viewSettings.cueCategoryVisibility.clear();
    const Uuid own = show.cues[0].cueCategory;
    const ShowFile once = repaired(repair, show);
    EXPECT_EQ(once.cues[0].cueCategory, own);
    EXPECT_EQ(once, show);
    EXPECT_EQ(repaired(repair, once), once);
  }
}

TEST(ReferenceRepair, CuesSharingAnIdentifierKeepTheirOwnData) {
  for (const auto& repair : kRepairs) {
    SCOPED_TRACE(repair.name);
    ShowFile show = consistent_show();
    show.cues[1].id = kCueA;
    show.cues[1].cueDestination.reset();
    show.cues[1].cueExtensions = {timer_row(kTimer)};
    const ShowFile before = show;
    const ShowFile after = repaired(repair, show);
    ASSERT_EQ(after.cues.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(after.cues[i].id, kCueA);
      EXPECT_EQ(after.cues[i].cueExtensions, before.cues[i].cueExtensions) << i;
      EXPECT_EQ(after.cues[i].cueDestinationShape, before.cues[i].cueDestinationShape) << i;
      EXPECT_EQ(after.cues[i].cueDestinationStrikethrough, before.cues[i].cueDestinationStrikethrough) << i;
    }
    EXPECT_EQ(repaired(repair, after), after);
  }
}

// Where cues share an identifier a reference to it names the last of them, so only the last
// one's destination at its own identifier points at itself.
TEST(ReferenceRepair, ADestinationAtASharedIdentifierNamesTheLastCueWithIt) {
  const auto at = [](Uuid cue) { return std::optional<CueDestination>(CueDestination{CueIdDestination{cue}}); };
  for (const auto& repair : kRepairs) {
    SCOPED_TRACE(repair.name);
    ShowFile show = consistent_show();
    CueState third = show.cues[0];
    show.cues[0].cueDestination = at(kCueA);
    show.cues[1].cueDestination = at(kCueA);
    third.cueDestination = at(kCueA);
    show.cues.push_back(third);  // a second cue with kCueA, last in the list
    const ShowFile after = repaired(repair, show);
    EXPECT_EQ(after.cues[0].cueDestination, at(kCueA));
    EXPECT_EQ(after.cues[1].cueDestination, at(kCueA));
    EXPECT_EQ(after.cues[2].cueDestination, std::nullopt);
  }
}

// A value no show file can hold (a coordinate that is not a number) is no reference: the repair
// leaves it, mends what dangles around it and reports only what it changed.
TEST(ReferenceRepair, AValueThatIsNotANumberIsLeftAndDoesNotCountAsAChange) {
  ShowFile show = consistent_show();
  show.cues[0].cuePosition.x = std::numeric_limits<float>::quiet_NaN();
  std::get<PagePositionDestination>(show.cues[0].cueDestination->target).pagePosition.y =
      std::numeric_limits<float>::infinity();
  auto report = sanitize_references_with_report(show);
  EXPECT_EQ(report, std::nullopt);
  EXPECT_TRUE(std::isnan(show.cues[0].cuePosition.x));

  show.cues[1].cueCategory = kGone;
  report = sanitize_references_with_report(show);
  EXPECT_EQ(report, std::string(kRepairReport));
  EXPECT_EQ(show.cues[1].cueCategory, show.cueCategories[0].id);
  EXPECT_TRUE(std::isnan(show.cues[0].cuePosition.x));
  EXPECT_TRUE(std::isinf(std::get<PagePositionDestination>(show.cues[0].cueDestination->target).pagePosition.y));
}

}  // namespace

}  // namespace reference_repair_test
