/*
 * Runs cues from an old script through to a new one on small hand-made documents and pins the
 * positions that come out. The usual path is to build two DocumentModels from make_line, create an
 * engine from the pair and pass cues to migrate_all_with_progress, where a point follows the
 * script line it anchors to. The later steps, interpolate_unmatched and keep_bodies_on_pages, are
 * also called directly on outputs filled by hand, which they edit in place. The JSON entry and the
 * report writer are held to their exact text.
 */
#include "common/cue_migration/migration_engine.hpp"

#include <tuple>

#include <gtest/gtest.h>

#include "common/cue_migration/tests/alignment_test_support.hpp"
#include "common/json/json_test_support.hpp"

namespace wrenfold::migration_engine_test {
namespace {

using testing::make_line;

// A page of lines, one every 20 units down from the top.
PageModel make_page(std::uint32_t page, const std::vector<std::string>& texts) {
  PageModel model;
  float top = 100;
  // The comma keeps the push and the step in one loop body: line k stands at 100 + 20k, so the
  // third line of a page is at 140.
  for (const auto& text : texts) model.lines.push_back(make_line(text, page, top, 50)), top += 20;
  return model;
}

// Passes no page extents, so engines made here know no page sizes. Tests that depend on a page's
// top edge call new_with_progress themselves with the extra argument.
MigrationEngine engine_for(const DocumentModel& a, const DocumentModel& b) {
  auto engine = MigrationEngine::new_with_progress(a, b, default_migration_strategies(), nullptr, nullptr);
  EXPECT_TRUE(engine);
  return std::move(*engine);
}

// The id is derived from the number, so "1" becomes "id-1". The last field, the second arrow,
// stays empty for these cues.
InputCue cue(std::string number, InputCuePosition at, std::optional<InputCuePosition> arrow = std::nullopt) {
  return InputCue{"id-" + number, number, at, arrow, std::nullopt};
}

// Six lines over three pages, at heights 100 to 140, 100 to 120 and 100. Several tests index into
// these pages or count the lines, so an edit here changes their expected values.
const DocumentModel kScript{{make_page(1, {"ACT ONE", "Enter the king", "KING: Who goes there"}),
                             make_page(2, {"GUARD: A friend", "Exit pursued by a bear"}),
                             make_page(3, {"Blackout"})}};

TEST(MigrationEngineTest, IdenticalScriptsMigrateEveryCueInPlace) {
  const auto engine = engine_for(kScript, kScript);
  // 3 + 2 + 1 lines, each with a partner.
  EXPECT_EQ(engine.line_map().size(), 6u);
  // Covers a body alone, a body with an arrow, and a body far from its page's single line: cue 3
  // is at 700 while "Blackout" is at 100. The distance to the line has to be carried over
  // unchanged however large it is.
  const std::vector<InputCue> cues = {cue("1", {60, 125, 1}), cue("2", {20, 150, 2}, InputCuePosition{70, 142, 2}),
                                      cue("3", {400, 700, 3})};
  const auto out = engine.migrate_all_with_progress(cues, nullptr, nullptr);
  // Stops the test on a wrong count, because the checks below index into both vectors.
  ASSERT_EQ(out.size(), 3u);
  for (std::size_t k = 0; k < out.size(); ++k) {
    EXPECT_TRUE(out[k].cue.fullyMigrated) << k;
    EXPECT_EQ(*out[k].cue.cuePosition, (PagePoint{cues[k].cuePosition.x, cues[k].cuePosition.y, cues[k].cuePosition.page}));
  }
  EXPECT_EQ(*out[1].cue.pagePosition, (PagePoint{70, 142, 2}));
}

TEST(MigrationEngineTest, InsertedPageMovesLaterCuesOnePage) {
  // Old pages 2 and 3 become 3 and 4 with the same texts. Each page starts again at height 100, so
  // the moved lines keep their x and y and the page number is the one thing that may change in the
  // results.
  const DocumentModel revised{{kScript.pages[0], make_page(2, {"A new scene", "with new lines"}),
                               make_page(3, {"GUARD: A friend", "Exit pursued by a bear"}), make_page(4, {"Blackout"})}};
  const auto engine = engine_for(kScript, revised);
  const auto out = engine.migrate_all_with_progress({cue("5", {20, 130, 2}, InputCuePosition{93, 128, 2})}, nullptr, nullptr);
  EXPECT_EQ(*out[0].cue.cuePosition, (PagePoint{20, 130, 3}));
  EXPECT_EQ(*out[0].cue.pagePosition, (PagePoint{93, 128, 3}));
}

// Tells the two kinds of loss apart: a body without a line gets an estimated place, while an arrow
// without a line is dropped, since a guessed arrow would point at the wrong text.
TEST(MigrationEngineTest, DeletedLineIsInterpolatedAndLostArrowIsNulled) {
  const DocumentModel revised{{make_page(1, {"ACT ONE", "Enter the king", "KING: Who goes there"}),
                               make_page(2, {"GUARD: A friend"}), make_page(3, {"Blackout"})}};
  const auto engine = engine_for(kScript, revised);
  // Heights 105 and 125 lie just below the lines at 100 and 120. Cue 3 has its body at "Blackout",
  // which survives, and its arrow at the deleted "Exit pursued by a bear".
  const std::vector<InputCue> cues = {cue("1", {10, 105, 1}), cue("2", {10, 125, 2}),
                                      cue("3", {10, 105, 3}, InputCuePosition{60, 128, 2})};
  const auto out = engine.migrate_all_with_progress(cues, nullptr, nullptr);
  // Cue 2 sits at "Exit pursued", which is gone: placed between cue 1 (page 1) and cue 3 (page 3).
  EXPECT_FALSE(out[1].cue.fullyMigrated);
  // Must hold before the next line dereferences the position.
  ASSERT_TRUE(out[1].cue.cuePosition);
  EXPECT_EQ(out[1].cue.cuePosition->page, 2u);
  // Losing the arrow leaves a null and a flag on the cue, not an interpolated point.
  EXPECT_FALSE(out[2].cue.pagePosition);
  EXPECT_TRUE(out[2].page_position_lost);
  const auto report = migration_report_from_migrated(out);
  EXPECT_EQ(report.totalCues, 3u);
  // Cue 1 alone counts: cue 2 was interpolated and cue 3 lost its arrow.
  EXPECT_EQ(report.successfullyMapped, 1u);
  // Lists cues with a lost arrow. Cue 2 is absent although it was not fully migrated, because it
  // still has a place.
  EXPECT_EQ(report.nulledCueNumbers, (std::vector<std::string>{"3"}));
}

TEST(MigrationEngineTest, LineCentrePageTakesTheLargestWordPage) {
  DocumentModel revised = kScript;
  // Moves the words of "Blackout" to page 4 and leaves the line's own page at 3, so a result of 4
  // can come from the words alone. The copy keeps the shared script unchanged for other tests.
  for (auto& word : revised.pages[2].lines[0].words) word.page = 4;
  const auto out = engine_for(kScript, revised).migrate_cue(cue("9", {10, 105, 3}));
  EXPECT_EQ(out.cue.cuePosition->page, 4u);
}

TEST(MigrationEngineTest, AnchorKeysPreferTheHorizontalDistance) {
  DocumentModel model{{PageModel{{make_line("left column", 1, 100, 50), make_line("far right", 1, 105, 400)}}}};
  const auto engine = engine_for(model, model);
  // Right of both lines: the right-hand line wins although the left one is vertically nearer.
  EXPECT_EQ(engine.anchor_for({600, 100, 1})->line_index, 1u);
  // Left of two lines starting at the same x: the vertical key decides.
  DocumentModel stacked{{PageModel{{make_line("one line", 1, 100, 50), make_line("two line", 1, 140, 50)}}}};
  // Height 150 is 10 from the second line and 50 from the first.
  EXPECT_EQ(engine_for(stacked, stacked).anchor_for({10, 150, 1})->line_index, 1u);
  // A page without lines anchors against the whole document.
  EXPECT_EQ(engine.anchor_for({600, 100, 7})->line_index, 1u);
  // Page 7 does not exist, so both lines of the document are offered instead of an empty list.
  EXPECT_EQ(engine.candidate_lines(7).size(), 2u);
}

TEST(MigrationEngineTest, InterpolationRules) {
  auto at = [](float x, float y, std::uint32_t page) { return PagePoint{x, y, page}; };
  // Cue b is exactly half way between a and c in page and in height, which gives a weight of 0.5.
  std::vector<InputCue> inputs = {cue("a", {0, 0, 2}), cue("b", {5, 10, 3}), cue("c", {10, 20, 4})};
  // A fresh output has no position, and that is what marks a cue as one to fill in. Outputs pair
  // with inputs by index.
  std::vector<MigratedCue> outputs(3);
  outputs[0].cue.cuePosition = at(100, 0, 3);
  outputs[2].cue.cuePosition = at(200, 40, 5);
  interpolate_unmatched(inputs, outputs);
  // Half way between the neighbours' new places: x (100 + 200) / 2, y (0 + 40) / 2, page (3 + 5) /
  // 2.
  EXPECT_EQ(*outputs[1].cue.cuePosition, at(150, 20, 4));
  // Same old page: weight 0, the earlier neighbour's page; a page below 1 becomes 1.
  inputs = {cue("a", {0, 0, 2}), cue("b", {0, 0, 2}), cue("c", {0, 0, 2})};
  outputs.assign(3, {});
  // Page 0 is out of range on purpose: the cue between takes this neighbour's point, but its page
  // has to be raised to 1.
  outputs[0].cue.cuePosition = at(1, 1, 0);
  outputs[2].cue.cuePosition = at(3, 3, 9);
  interpolate_unmatched(inputs, outputs);
  EXPECT_EQ(*outputs[1].cue.cuePosition, at(1, 1, 1));
  // Ends take their only neighbour; none mapped leaves everything null.
  outputs.assign(3, {});
  // Now the middle cue is the one with a place, so the first has a neighbour after it and the last
  // a neighbour before it.
  outputs[1].cue.cuePosition = at(7, 8, 2);
  interpolate_unmatched(inputs, outputs);
  EXPECT_EQ(*outputs[0].cue.cuePosition, at(7, 8, 2));
  EXPECT_EQ(*outputs[2].cue.cuePosition, at(7, 8, 2));
  outputs.assign(3, {});
  interpolate_unmatched(inputs, outputs);
  // Fails if even one of the three received a position.
  EXPECT_FALSE(outputs[0].cue.cuePosition || outputs[1].cue.cuePosition || outputs[2].cue.cuePosition);
}

TEST(MigrationEngineTest, BodiesCarriedBelowThePageBottomComeUpOntoItInOrder) {
  // y runs up from the page's bottom edge. Two lines near the bottom move 30 down under a new
  // line: the bodies 40 and 35 under their destinations would fall below the page.
  const auto page_of = [](std::vector<std::pair<std::string, float>> lines) {
    // One page whose lines are given as text and height, so a test can set uneven gaps that
    // make_page cannot.
    PageModel page;
    for (const auto& [text, y] : lines) page.lines.push_back(make_line(text, 1, y, 50));
    return DocumentModel{{page}};
  };
  const DocumentModel before = page_of({{"ACT ONE", 200}, {"Enter the king", 60}, {"KING: Who goes there", 40}});
  const DocumentModel after =
      page_of({{"ACT ONE", 200}, {"A line put in", 80}, {"Enter the king", 30}, {"KING: Who goes there", 10}});
  // Each arrow is 5 above its line, at 205, 65 and 45, so it anchors there. Cues 2 and 3 follow
  // lines that drop by 30, which would take their bodies from 25 to -5 and from 10 to -20.
  const std::vector<InputCue> cues = {cue("1", {20, 150, 1}, InputCuePosition{90, 205, 1}),
                                      cue("2", {20, 25, 1}, InputCuePosition{150, 65, 1}),
                                      cue("3", {20, 10, 1}, InputCuePosition{110, 45, 1})};
  const auto out = engine_for(before, after).migrate_all_with_progress(cues, nullptr, nullptr);
  // "ACT ONE" did not move, and at 150 the body is out of reach of the two lifted from below.
  EXPECT_EQ(*out[0].cue.cuePosition, (PagePoint{20, 150, 1}));
  // The lowest body, cue 3, goes to 0 and the next one up stands 1.5 above it, so cue 2 remains
  // above cue 3 instead of both landing on the edge.
  EXPECT_EQ(*out[1].cue.cuePosition, (PagePoint{20, 1.5f, 1}));
  EXPECT_EQ(*out[2].cue.cuePosition, (PagePoint{20, 0, 1}));
  // The arrow follows its line from 45 to 15 and is not shifted along with the lifted body.
  EXPECT_EQ(*out[2].cue.pagePosition, (PagePoint{110, 15, 1}));
  // Being lifted onto the page does not count against a cue.
  EXPECT_TRUE(out[2].cue.fullyMigrated);
}

TEST(MigrationEngineTest, BodiesBelowTheBottomPushUpOnlyThoseTheyReach) {
  // {page, y before, y after}; a body without a place stays without one.
  const std::vector<std::tuple<std::uint32_t, float, float>> table = {
      {1, -3, 1.5f}, {1, -10, 0}, {1, 0.5f, 3}, {1, 50, 50}, {1, 4, 4.5f}, {1, 6.5f, 6.5f}, {2, -1, 0}, {2, 0, 1.5f}, {3, 0, 0}};
  // One entry more than the table; it keeps no position and tests that such a cue is skipped.
  std::vector<MigratedCue> outputs(table.size() + 1);
  for (std::size_t k = 0; k < table.size(); ++k)
    outputs[k].cue.cuePosition = PagePoint{7, std::get<1>(table[k]), std::get<0>(table[k])};
  keep_bodies_on_pages(outputs);
  for (std::size_t k = 0; k < table.size(); ++k)
    EXPECT_EQ(*outputs[k].cue.cuePosition, (PagePoint{7, std::get<2>(table[k]), std::get<0>(table[k])})) << k;
  EXPECT_FALSE(outputs.back().cue.cuePosition);
}

// y runs up from the bottom edge of a 792 pt page.
DocumentModel page_with(std::vector<std::pair<std::string, float>> lines) {
  PageModel page;
  for (const auto& [text, y] : lines) page.lines.push_back(make_line(text, 1, y, 50));
  return DocumentModel{{page}};
}

TEST(MigrationEngineTest, BodiesApartFromTheirDestinationStayOnThePage) {
  // A body 100 above its destination, whose line moves up to the page's top: the offset would
  // put it at 810 on a 792 pt page, so the word nearest the body carries it.
  const DocumentModel before = page_with({{"ACT ONE", 650}, {"Enter the king", 500}, {"KING: Who goes there", 400}});
  const DocumentModel after = page_with({{"ACT ONE", 760}, {"Enter the king", 710}, {"KING: Who goes there", 400}});
  // One list of pages per script, each page running from 0 to 792.
  const PageExtents letter{{PageExtent{0, 792}}, {PageExtent{0, 792}}};
  auto engine = MigrationEngine::new_with_progress(before, after, default_migration_strategies(), nullptr, nullptr, letter);
  ASSERT_TRUE(engine);
  // Cue 2's body stands level with "Enter the king", which moves, while its arrow is at "KING: Who
  // goes there", which does not. It shows whether the arrow's line or the body's own surroundings
  // carry the body.
  const std::vector<InputCue> cues = {cue("1", {20, 605, 1}, InputCuePosition{60, 505, 1}),
                                      cue("2", {20, 500, 1}, InputCuePosition{60, 405, 1})};
  const auto out = engine->migrate_all_with_progress(cues, nullptr, nullptr);
  ASSERT_TRUE(out[0].cue.cuePosition);
  // The arrow moves with "Enter the king" by 710 - 500 = 210, from 505 to 715.
  EXPECT_EQ(*out[0].cue.pagePosition, (PagePoint{60, 715, 1}));
  // Anchored to "ACT" (baseline 660, now 770), the word nearest the body.
  EXPECT_EQ(*out[0].cue.cuePosition, (PagePoint{20, 715, 1}));
  // Switching the body to a word anchor still counts as a full migration.
  EXPECT_TRUE(out[0].cue.fullyMigrated);
  // Where the offset keeps it on the page, it is kept.
  EXPECT_EQ(*out[1].cue.cuePosition, (PagePoint{20, 500, 1}));
  // Where the word anchor fails too, the body comes onto the page's top edge.
  const DocumentModel lone = page_with({{"Enter the king", 710}});
  // The single line rises by 210, so a body at 700 would reach 910 from either anchor, well past
  // 792.
  auto moved = MigrationEngine::new_with_progress(page_with({{"Enter the king", 500}}), lone,
                                                  default_migration_strategies(), nullptr, nullptr, letter);
  const auto off = moved->migrate_all_with_progress({cue("3", {20, 700, 1}, InputCuePosition{60, 505, 1})}, nullptr, nullptr);
  EXPECT_EQ(*off[0].cue.cuePosition, (PagePoint{20, 792, 1}));
}

TEST(MigrationEngineTest, InterpolationKeepsEachPageAtItsOwnHeight) {
  auto at = [](float x, float y, std::uint32_t page) { return PagePoint{x, y, page}; };
  // Pages of 792 whose text reaches 729 only: a cue in page 2's top margin stays on page 2.
  const PageScale letter({PageExtent{0, 792}, PageExtent{0, 792}, PageExtent{0, 792}}, 729);
  // Cue b stood above both neighbours, at 760 against 700 and 600, so it is not between them in
  // height. Measuring the page by its text, 729, would count 760 as past the top and could move
  // the cue to page 1.
  std::vector<InputCue> inputs = {cue("a", {10, 700, 2}), cue("b", {10, 760, 2}), cue("c", {10, 600, 2})};
  std::vector<MigratedCue> outputs(3);
  outputs[0].cue.cuePosition = at(10, 700, 2);
  outputs[2].cue.cuePosition = at(10, 600, 2);
  interpolate_unmatched(inputs, outputs, letter, letter);
  ASSERT_TRUE(outputs[1].cue.cuePosition);
  EXPECT_EQ(outputs[1].cue.cuePosition->page, 2u);
  // With one neighbour, its page: 60 above a cue at 760 is past the top, so the top edge.
  outputs.assign(3, {});
  // Leaves cue c as the one neighbour. Cue a stood 60 above it, so it goes from 700 to 760, which
  // still fits below 792.
  outputs[2].cue.cuePosition = at(10, 700, 2);
  inputs = {cue("a", {10, 760, 2}), cue("b", {10, 720, 2}), cue("c", {10, 700, 2})};
  interpolate_unmatched(inputs, outputs, letter, letter);
  EXPECT_EQ(*outputs[0].cue.cuePosition, at(10, 760, 2));
  // Counted down the pages, cue a lies 692 + 32 = 724 before cue c, yet c's new place is 12 below
  // the top of page 3. Followed literally that distance leads back to page 2; the result is held
  // on the neighbour's page, at its top edge.
  inputs = {cue("a", {10, 100, 1}), cue("b", {10, 720, 2}), cue("c", {10, 760, 2})};
  outputs.assign(3, {});
  outputs[2].cue.cuePosition = at(10, 780, 3);
  interpolate_unmatched(inputs, outputs, letter, letter);
  EXPECT_EQ(*outputs[0].cue.cuePosition, at(10, 792, 3)) << "not on page 2, where no neighbour is";
  // Pages of their own heights: the place along the script counts each.
  const PageScale mixed({PageExtent{0, 842}, PageExtent{0, 400}, PageExtent{0, 842}}, 0);
  // A round trip: along turns a page and height into one distance through the script, and place
  // turns it back with the given x. With one height assumed for all pages, the 400 page in the
  // middle would shift this point.
  EXPECT_EQ(mixed.place(mixed.along(3, 500), 1), at(1, 500, 3));
  EXPECT_EQ(mixed.place(mixed.along(2, 10), 1), at(1, 10, 2));
  EXPECT_EQ(mixed.place(mixed.along(5, 10), 1), at(1, 10, 5)) << "pages past the known ones";
}

// The mirror of the rule for the bottom edge: the highest body takes the top and those below
// follow at steps of 1.5.
TEST(MigrationEngineTest, BodiesAboveTheTopComeDownOntoItInOrder) {
  std::vector<MigratedCue> outputs(4);
  outputs[0].cue.cuePosition = PagePoint{7, 800, 1};
  outputs[1].cue.cuePosition = PagePoint{7, 795, 1};
  // On the page already, but too close once the two above stand at 792 and 790.5, so it is pushed
  // down to 789. The body at 700 is not reached.
  outputs[2].cue.cuePosition = PagePoint{7, 791, 1};
  outputs[3].cue.cuePosition = PagePoint{7, 700, 1};
  keep_bodies_on_pages(outputs, PageScale({PageExtent{0, 792}}, 0));
  EXPECT_EQ(outputs[0].cue.cuePosition->y, 792);
  EXPECT_EQ(outputs[1].cue.cuePosition->y, 790.5f);
  EXPECT_EQ(outputs[2].cue.cuePosition->y, 789);
  EXPECT_EQ(outputs[3].cue.cuePosition->y, 700);
}

// An unchanged A4 script whose text reaches 778: two bodies in page 2's top margin, at 815,
// stay there whether the page sizes come with the call or not (the JSON entry has none); only a
// page known to end lower brings them onto it.
TEST(MigrationEngineTest, BodiesAboveAnEstimatedPageTopStayOnAnUnchangedScript) {
  DocumentModel a4;
  for (std::uint32_t page = 1; page <= 2; ++page) {
    PageModel model;
    // The six texts differ from page to page, so each line can pair with itself alone.
    const std::vector<std::pair<std::string, float>> lines = {
        {page == 1 ? "ACT ONE" : "KING: Who goes there", 766}, {page == 1 ? "Enter the king" : "GUARD: A friend", 600},
        {page == 1 ? "A trumpet sounds" : "Exit pursued by a bear", 400}};
    for (const auto& [text, y] : lines) model.lines.push_back(make_line(text, page, y, 50));
    a4.pages.push_back(model);
  }
  // Same height and no arrows, so the order of the two cues is all that separates them. They have
  // to match cues_json, which the JSON run uses in their place.
  const std::vector<InputCue> cues = {cue("1", {20, 815, 2}), cue("2", {30, 815, 2})};
  const std::string model_json = json::write_json_text(a4);
  const std::string cues_json =
      R"([{"id":"id-1","cueNumber":"1","cuePosition":{"x":20,"y":815,"page":2}},)"
      R"({"id":"id-2","cueNumber":"2","cuePosition":{"x":30,"y":815,"page":2}}])";
  // A missing value selects the JSON entry, and an empty PageExtents an engine that is told no
  // sizes. The A4 run has a real top of 842, so 815 is on the page in that case too.
  const std::vector<std::pair<std::string, std::optional<PageExtents>>> runs = {
      {"the JSON entry, no sizes", std::nullopt},
      {"no sizes", PageExtents{}},
      {"A4 sizes", PageExtents{{PageExtent{0, 842}, PageExtent{0, 842}}, {PageExtent{0, 842}, PageExtent{0, 842}}}}};
  for (const auto& [why, extents] : runs) {
    std::vector<OutputCue> out;
    if (!extents) {
      auto report = migrate_cue_positions(model_json, model_json, cues_json);
      ASSERT_TRUE(report) << report.error();
      // Both branches reduce to plain output cues, so one set of checks serves the three runs.
      out = report->cues;
    } else {
      auto engine = MigrationEngine::new_with_progress(a4, a4, default_migration_strategies(), nullptr, nullptr, *extents);
      ASSERT_TRUE(engine);
      for (auto& migrated : engine->migrate_all_with_progress(cues, nullptr, nullptr)) out.push_back(migrated.cue);
    }
    ASSERT_EQ(out.size(), 2u) << why;
    EXPECT_EQ(out[0].cuePosition, (PagePoint{20, 815, 2})) << why;
    EXPECT_EQ(out[1].cuePosition, (PagePoint{30, 815, 2})) << why;
  }
  const PageExtents letter{{PageExtent{0, 792}, PageExtent{0, 792}}, {PageExtent{0, 792}, PageExtent{0, 792}}};
  auto engine = MigrationEngine::new_with_progress(a4, a4, default_migration_strategies(), nullptr, nullptr, letter);
  ASSERT_TRUE(engine);
  const auto out = engine->migrate_all_with_progress(cues, nullptr, nullptr);
  // Both bodies would be at 815, above 792. The tie goes to the earlier cue, which takes the edge,
  // and the later one stands 1.5 lower.
  EXPECT_EQ(out[0].cue.cuePosition->y, 792);
  EXPECT_EQ(out[1].cue.cuePosition->y, 790.5f);
}

TEST(MigrationEngineTest, RecurringLinesAtPageTopsStayInTheAlignment) {
  // A speech runs over every page break, so each page opens with its speaker's name; pages 2
  // and 4 also carry a running header above it. The name stands inside pages too.
  DocumentModel play;
  // Even pages have five lines and odd pages four, 27 in all.
  for (std::uint32_t page = 1; page <= 6; ++page) {
    PageModel model;
    if (page % 2 == 0) model.lines.push_back(make_line("THE RIVALS", page, 760, 50));
    model.lines.push_back(make_line("SIR ANTHONY.", page, 700, 50));
    // One more x per page, so neighbouring speeches differ by a single letter. At 1 - 1/14, about
    // 0.93, "speech line x" and "speech line xx" pass as similar, and the order of the lines has
    // to keep them apart.
    model.lines.push_back(make_line("Speech line " + std::string(page, 'x'), page, 600, 50));
    model.lines.push_back(make_line("SIR ANTHONY.", page, 500, 50));
    model.lines.push_back(make_line("Exit.", page, 100, 50));
    play.pages.push_back(model);
  }
  const auto engine = engine_for(play, play);
  // No old line may be left out of the map, whether speaker name or header.
  EXPECT_EQ(engine.line_map().size(), engine.old_lines().size());
  for (const auto& [i, j] : engine.line_map()) EXPECT_EQ(i, j);
}

TEST(MigrationEngineTest, CancelStopsBeforeInterpolation) {
  const auto engine = engine_for(kScript, kScript);
  std::atomic<bool> cancel{false};
  // Sets the flag when the first cue is reported done, so the second is never started.
  const AlignmentProgress progress = [&](std::size_t done, std::size_t) { cancel = done == 1; };
  // Both cues would match a line, so a shorter result can come from the cancel alone.
  const auto out = engine.migrate_all_with_progress({cue("1", {60, 125, 1}), cue("2", {60, 125, 1})}, &progress, &cancel);
  // The finished cues are returned as they are, without an entry for the cue that was not reached.
  EXPECT_EQ(out.size(), 1u);
}

TEST(MigrationEngineTest, OneCallEntryAndReportText) {
  const std::string model = json::write_json_text(kScript);
  // The first cue is an object, the second an array with its fields in order. Page 9 is not in the
  // script, so its points anchor against the whole document and come out on page 1. 1e30 tests
  // that a huge x passes through unchanged.
  const std::string cues =
      R"([{"id":"a","cueNumber":"1","cuePosition":{"x":60,"y":125.5,"page":1}},)"
      R"(["b","2",[1,1,9],[1e30,1,9],null]])";
  auto report = migrate_cue_positions(model, model, cues);
  ASSERT_TRUE(report) << report.error();
  // Pins the field order and the number format: whole floats keep their ".0" and empty positions
  // are written as null.
  EXPECT_EQ(write_migration_report_json(*report),
            R"({"cues":[{"id":"a","cueNumber":"1","cuePosition":{"x":60.0,"y":125.5,"page":1},"pagePosition":null,)"
            R"("pagePosition2":null,"fullyMigrated":true},{"id":"b","cueNumber":"2","cuePosition":{"x":1.0,"y":1.0,"page":1},)"
            R"("pagePosition":{"x":1e30,"y":1.0,"page":1},"pagePosition2":null,"fullyMigrated":true}],)"
            R"("totalCues":2,"successfullyMapped":2,"nulledCueNumbers":[]})");
  // An empty cue list is valid and gives a report of zeros.
  EXPECT_EQ(write_migration_report_json(*migrate_cue_positions(model, model, "[]")),
            R"({"cues":[],"totalCues":0,"successfullyMapped":0,"nulledCueNumbers":[]})");
  // The inputs are parsed in the order original, replacement, cues, and the first failure is the
  // one reported, although "x" and "y" are not JSON either.
  EXPECT_EQ(json::without_position(migrate_cue_positions("{", "x", "y").error()),
            "Failed to parse original document model: EOF while parsing an object");
  // Valid JSON of the wrong shape is refused as well. The position is stripped so that the text
  // does not depend on where the parser stopped.
  EXPECT_EQ(json::without_position(migrate_cue_positions(model, "[]", "y").error()),
            "Failed to parse replacement document model: invalid length 0, expected struct DocumentModel with 1 element");
  EXPECT_EQ(json::without_position(migrate_cue_positions(model, model, R"([{"id":"a"}])").error()),
            "Failed to parse cues: missing field `cueNumber`");
  // Built by hand, because a NaN cannot come in through JSON, which has no such number. The writer
  // has to put null in its place and keep the report readable.
  MigrationReport bad;
  bad.cues.push_back(OutputCue{"n", "1", PagePoint{std::numeric_limits<float>::quiet_NaN(), 2, 1}, std::nullopt,
                               std::nullopt, false});
  bad.totalCues = 1;
  EXPECT_EQ(write_migration_report_json(bad),
            R"({"cues":[{"id":"n","cueNumber":"1","cuePosition":{"x":null,"y":2.0,"page":1},"pagePosition":null,)"
            R"("pagePosition2":null,"fullyMigrated":false}],"totalCues":1,"successfullyMapped":0,"nulledCueNumbers":[]})");
}

}  // namespace
}  // namespace wrenfold::migration_engine_test
