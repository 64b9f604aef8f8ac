/*
 * Breaks a consistent show in known ways, runs the reference repair on it in place and checks what
 * was mended, what was left and whether a report came back. The tests that loop over kRepairs hold
 * the direct and the layered form to the same expectations. They take a copy of the show before
 * the repair to compare with, and several then repair the result again to see that it no longer
 * changes. The last two tests call the underlying functions directly, one with a scripted source
 * of identifiers and one with coordinates that are not finite.
 */
#include "common/repair/reference_repair.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "common/repair/tests/repair_fixtures.hpp"

namespace reference_repair_test {

namespace {

using namespace wrenfold;
using namespace wrenfold::repair_testing;

TEST(ReferenceRepair, AConsistentShowComesOutUnchangedWithoutReport) {
  for (const auto& repair : kRepairs) {
    SCOPED_TRACE(repair.name);
    ShowFile show = consistent_show();
    // The repair edits the show through a reference, so the copy has to be taken before it runs.
    const ShowFile before = show;
    EXPECT_EQ(report_of(repair, show), std::nullopt);
    EXPECT_EQ(show, before);
  }
  // Pins the length of the report text, so a change to its wording fails here even though the
  // other tests compare against the constant itself.
  EXPECT_EQ(kRepairReport.size(), 63u);
}

// Each row breaks one reference of the consistent show; `check` sees the repaired show.
struct RepairCase {
  const char* name;
  // Applied to a fresh consistent_show() for each repair, so rows cannot affect one another.
  std::function<void(ShowFile&)> damage;
  std::function<void(const ShowFile&)> check;
  // Whether the repair must return a report. It is false only for the stopwatch row, where the
  // repair is expected to change nothing.
  bool reported;
};

// Runs every row against every repair. After the row's own check, the shared block verifies that
// the rest of the show was not disturbed and that the result is stable.
TEST(ReferenceRepair, DanglingReferencesAreMended) {
  const RepairCase cases[] = {
      {"cue category that names nothing gets the first category", [](ShowFile& s) { s.cues[1].cueCategory = kGone; },
       [](const ShowFile& s) { EXPECT_EQ(s.cues[1].cueCategory, s.cueCategories[0].id); }, true},
      {"visibility gains a missing category as visible and loses a stale one",
       [](ShowFile& s) {
         // One entry goes and one comes in, so the number of entries is the same before and after
         // the repair. The size check therefore proves little alone; together with the lookups by
         // identifier it shows that the stale entry was exchanged for the missing one.
         auto& visibility = ann(s).viewSettings.cueCategoryVisibility;
         visibility.erase(s.cueCategories[3].id);
         visibility[kGone] = CueCategoryVisibility::hidden;
       },
       [](const ShowFile& s) {
         const auto& visibility = s.userSettingsByUsername.at("ann").viewSettings.cueCategoryVisibility;
         EXPECT_EQ(visibility.size(), 4u);
         EXPECT_EQ(visibility.at(s.cueCategories[3].id), CueCategoryVisibility::visible);
         // The fixture sets this category to skipped. Finding it still skipped shows that the
         // repair keeps existing choices and does not refill the map with visible.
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
         // Only the destination inside the row is dropped; the row itself stays, so the rows
         // behind it keep their index. Row 3 never had a destination and row 0 is a clock row, and
         // both must come through as they were.
         EXPECT_EQ(s.cues[0].cueExtensions[2], osc_row(std::nullopt));
         EXPECT_EQ(s.cues[0].cueExtensions[3], osc_row(std::nullopt));
         EXPECT_EQ(s.cues[0].cueExtensions[0], clock_row());
       },
       true},
      {"stopwatch widget of a deleted timer keeps its timer",
       [](ShowFile& s) { ann(s).widgetsWindowLayout.widgets[0].widgetType.stopwatch.timerId = kGone; },
       [](const ShowFile& s) {
         // Unlike a timer row of a cue, a stopwatch widget is not pointed at the default timer. It
         // goes on naming the deleted one, and nothing is reported.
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
      // Taken after the damage and before the repair, so the comparisons below ask what the repair
      // changed, not what the row changed. In the stopwatch row, for example, both sides of the
      // widgetsWindowLayout comparison hold kGone.
      const ShowFile damaged = show;
      const auto report = report_of(repair, show);
      // No report means nothing was changed; a report always carries the same fixed text,
      // whichever reference was mended.
      EXPECT_EQ(report.has_value(), c.reported);
      if (report) EXPECT_EQ(*report, kRepairReport);
      c.check(show);
      // Everything the older generations cannot hold is as it was.
      EXPECT_EQ(show.settings.disabledWarningTypes, damaged.settings.disabledWarningTypes);
      // Cue 0 leads to a page position and not to a cue, and no row damages it, so the repair has
      // no reason to touch it.
      EXPECT_EQ(show.cues[0].cueDestination, damaged.cues[0].cueDestination);
      EXPECT_EQ(show.cues[0].ignoredWarningTypes, damaged.cues[0].ignoredWarningTypes);
      // These two are compared with the values consistent_show() gives cue 0, circle and true.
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

// With no categories left there is no first category to fall back on, so the cue keeps an
// identifier that names nothing and the show stays equal to its input.
TEST(ReferenceRepair, ACategoryNothingCanReplaceKeepsItsIdentifier) {
  for (const auto& repair : kRepairs) {
    SCOPED_TRACE(repair.name);
    ShowFile show = consistent_show();
    show.cueCategories.clear();
    // Entries left here would be stale once the categories are gone. The repair would remove them,
    // and the comparison of once with show would fail for a reason that has nothing to do with the
    // cue.
    for (auto& [name, user] : show.userSettingsByUsername) user.viewSettings.cueCategoryVisibility.clear();
    const Uuid own = show.cues[0].cueCategory;
    const ShowFile once = repaired(repair, show);
    EXPECT_EQ(once.cues[0].cueCategory, own);
    EXPECT_EQ(once, show);
    EXPECT_EQ(repaired(repair, once), once);
  }
}

// Cues sharing an identifier: the first keeps it, each later one gets a fresh identifier that
// no cue has, keeps all its own data, and every reference to the shared identifier names the
// first cue (so only the first cue's reference to it points at itself and goes).
struct SharedIdCase {
  const char* name;
  std::vector<Uuid> ids;                           // the cues' identifiers, in order
  std::vector<std::optional<Uuid>> destinations;   // each cue's destination at a cue, if any
  std::vector<std::optional<Uuid>> kept;           // each cue's destination after the repair
};

// Builds a show from each row's lists, which are read with one index and so must have equal
// lengths. In the third row the identifiers are A, B, A and all links name A: cue 0 would point at
// itself and loses its link, cue 1 keeps its link, and cue 2 keeps its link too because its own
// identifier is no longer A.
TEST(ReferenceRepair, CuesSharingAnIdentifierAreToldApart) {
  const std::optional<Uuid> none;
  const SharedIdCase cases[] = {
      {"two cues with one identifier", {kCueA, kCueA}, {none, none}, {none, none}},
      {"three cues with one identifier, one between", {kCueA, kCueB, kCueA, kCueA}, {none, none, none, none},
       {none, none, none, none}},
      {"links at the shared identifier name the first cue",
       {kCueA, kCueB, kCueA},
       {kCueA, kCueA, kCueA},
       {none, kCueA, kCueA}},
      {"a later copy's link at another cue stays", {kCueA, kCueB, kCueB}, {kCueB, none, kCueA}, {kCueB, none, kCueA}},
  };
  for (const auto& repair : kRepairs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(repair.name);
      SCOPED_TRACE(c.name);
      ShowFile show = consistent_show();
      // A copy, since the cues are cleared next. This cue has a valid category and a single flag
      // row, so the repeated identifiers and the links set below are all there is to mend.
      const CueState model = show.cues[1];
      show.cues.clear();
      for (std::size_t i = 0; i < c.ids.size(); ++i) {
        CueState cue = model;
        cue.id = c.ids[i];
        cue.cueNumber = std::to_string(i + 1);
        // The model links to kCueA; without the reset, rows that list no destination would still
        // carry that link.
        cue.cueDestination.reset();
        if (c.destinations[i]) cue.cueDestination = CueDestination{CueIdDestination{*c.destinations[i]}};
        show.cues.push_back(cue);
      }
      const ShowFile before = show;
      // Each row repeats at least one identifier, so a report is due even where no link has to
      // change.
      EXPECT_EQ(report_of(repair, show), std::optional<std::string>(std::string(kRepairReport)));
      // Stops here on a wrong count, because the loop below indexes show.cues by the row's length.
      ASSERT_EQ(show.cues.size(), c.ids.size());
      std::set<Uuid> ids;
      for (std::size_t i = 0; i < c.ids.size(); ++i) {
        SCOPED_TRACE(i);
        const CueState& cue = show.cues[i];
        // True when the same identifier occurs before position i. For A, B, A, A this gives false,
        // false, true, true.
        const bool earlier = std::find(c.ids.begin(), c.ids.begin() + static_cast<std::ptrdiff_t>(i), c.ids[i]) !=
                             c.ids.begin() + static_cast<std::ptrdiff_t>(i);
        if (earlier) {
          // The fresh value is not known in advance, so only its properties are checked: it
          // differs from the shared one, is not nil and, through the set, is unlike those of the
          // other cues.
          EXPECT_NE(cue.id, c.ids[i]);
          EXPECT_FALSE(cue.id.is_nil());
        } else {
          EXPECT_EQ(cue.id, c.ids[i]);
        }
        ids.insert(cue.id);
        EXPECT_EQ(cue.cueNumber, before.cues[i].cueNumber);
        EXPECT_EQ(cue.cueExtensions, before.cues[i].cueExtensions);
        EXPECT_EQ(cue.cueCategory, before.cues[i].cueCategory);
        const std::optional<CueDestination> kept =
            c.kept[i] ? std::optional<CueDestination>(CueDestination{CueIdDestination{*c.kept[i]}}) : std::nullopt;
        EXPECT_EQ(cue.cueDestination, kept);
      }
      EXPECT_EQ(ids.size(), c.ids.size());  // no two cues share an identifier any more
      ShowFile again = show;
      EXPECT_EQ(report_of(repair, again), std::nullopt);
      EXPECT_EQ(again, show);
    }
  }
}

// A fresh identifier that a cue of the show already has is drawn again.
TEST(ReferenceRepair, AFreshIdentifierIsNeverOneACueHas) {
  ShowFile show = consistent_show();
  show.cues.push_back(show.cues[0]);  // a second kCueA
  const Uuid kFresh = id("0190a000-0000-7000-8000-0000000000c1");
  // The first two offers belong to cues of the show and must be refused; only the third is free.
  std::vector<Uuid> offered = {kCueB, kCueA, kFresh};
  std::size_t next = 0;
  // The return value tells whether any cue was renamed. The counter reaching 3 shows that each
  // offer was drawn once and that drawing stopped at the first free one.
  EXPECT_TRUE(give_repeated_cue_ids_fresh_ones(show, [&] { return offered.at(next++); }));
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(show.cues[0].id, kCueA);
  EXPECT_EQ(show.cues[1].id, kCueB);
  EXPECT_EQ(show.cues[2].id, kFresh);
  // All offers are used up, so drawing another would make at() throw. The call returning false
  // shows that no identifier is drawn when none is repeated.
  EXPECT_FALSE(give_repeated_cue_ids_fresh_ones(show, [&] { return offered.at(next++); }));
}

// A value no show file can hold (a coordinate that is not a number) is no reference: the repair
// leaves it, mends what dangles around it and reports only what it changed.
TEST(ReferenceRepair, AValueThatIsNotANumberIsLeftAndDoesNotCountAsAChange) {
  ShowFile show = consistent_show();
  // NaN is unequal even to itself, so a repair that found changes by comparing the show before and
  // after would report one here.
  show.cues[0].cuePosition.x = std::numeric_limits<float>::quiet_NaN();
  // std::get relies on cue 0 having a page position destination, as the fixture gives it; with
  // another alternative it would throw.
  std::get<PagePositionDestination>(show.cues[0].cueDestination->target).pagePosition.y =
      std::numeric_limits<float>::infinity();
  auto report = sanitize_references_with_report(show);
  EXPECT_EQ(report, std::nullopt);
  // Tested with isnan because an equality check on NaN would fail even if the value was untouched.
  EXPECT_TRUE(std::isnan(show.cues[0].cuePosition.x));

  // Damage on the other cue, so that a real change is now reported while cue 0 keeps its odd
  // coordinates.
  show.cues[1].cueCategory = kGone;
  report = sanitize_references_with_report(show);
  EXPECT_EQ(report, std::string(kRepairReport));
  EXPECT_EQ(show.cues[1].cueCategory, show.cueCategories[0].id);
  EXPECT_TRUE(std::isnan(show.cues[0].cuePosition.x));
  EXPECT_TRUE(std::isinf(std::get<PagePositionDestination>(show.cues[0].cueDestination->target).pagePosition.y));
}

}  // namespace

}  // namespace reference_repair_test
