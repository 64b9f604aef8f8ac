// Cue migration across the rewrites a script really goes through, on real PDFs (ReportLab,
// through make_play_pdf.py) in two layouts, the second one never looked at while the migration
// was tuned. Cues sit on lines of every kind (names, speeches, stage directions, headings), their
// bodies in the cue column left or right of the text, most with a destination on a word of
// their line; some bodies stand 100 pt above or below their destination, and every page has a
// body in its top margin (pointing at the page's first line) and one in its bottom margin
// (pointing at its last). After each rewrite:
//   - a cue whose line survives word for word (and is the only line with that text in both
//     scripts) is fully migrated, its destination on that line's word in the new script;
//   - every body beside its destination stays on its destination's page, within one line of it,
//     at its old x; a body apart from it keeps its offset while that stays on the page;
//   - every body lies on a page, and no two bodies that were apart end at the same place.
// And the layouts of printed plays (make_printed_play_pdf.py: a title page, cast lists in two
// columns, speakers' names and stage directions recurring at page tops and bottoms, running
// headers on some pages, page numbers in different places), each migrated onto itself with a
// cue on every line: every cue is fully migrated, within 0.5 pt of where it was.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "app/pdf/migration/pdf_migration_commands.hpp"
#include "app/pdf/text/pdf_text_scan.hpp"
#include "app/pdf/text/tests/pdf_fixtures.hpp"
#include "common/cue_migration/migration_engine.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold::script_rewrite_test {
namespace {

using testing::fixture_folder;
using testing::read_bytes;
using testing::run;

std::filesystem::path play_pdf(const std::string& style, const std::string& rewrite) {
  const auto path = fixture_folder() / (style + "-" + rewrite + ".pdf");
  if (!std::filesystem::exists(path)) {
    std::string command = std::string(WF_PLAY_PDF_MAKER) + " " + path.string() + " --style " + style;
    if (rewrite != "original") command += " --rewrite " + rewrite;
    EXPECT_EQ(run(command), 0) << command;
  }
  return path;
}

std::vector<ExtractedLine> lines_of(const std::filesystem::path& pdf) {
  auto pages = extract_pdf_page_text(read_bytes(pdf), nullptr, nullptr);
  EXPECT_TRUE(pages) << pages.error();
  std::vector<ExtractedLine> lines;
  for (auto& page : *pages)
    for (auto& line : page)
      if (!line.words.empty()) lines.push_back(std::move(line));
  return lines;
}

struct Extent {
  float top = -1e9f, bottom = 1e9f;  // y runs up: top is the larger
  float centre() const { return (top + bottom) / 2; }
};
Extent extent_of(const ExtractedLine& line) {
  Extent e;
  for (const auto& w : line.words) e.top = std::max(e.top, w.y2), e.bottom = std::min(e.bottom, w.y);
  return e;
}

std::map<std::string, int> text_counts(const std::vector<ExtractedLine>& lines) {
  std::map<std::string, int> counts;
  for (const auto& line : lines) ++counts[line_text(line)];
  return counts;
}

// The running header and the page numbers: no cue marks them.
bool running_text(const ExtractedLine& line) {
  const std::string text = line_text(line);
  return text.find_first_not_of("0123456789") == std::string::npos || text == "JACK AND THE BEANSTALK" ||
         text == "Beanstalk - rehearsal draft";
}

// How a body stands to its destination.
enum class Body { kBeside, kApart, kInMargin };

struct PlacedCue {
  InputCue input;
  std::string line;  // the text of the line it marks
  Body body = Body::kBeside;
};

constexpr float kPageHeight = 792;  // US Letter, every script of these tests
constexpr float kApartBy = 100;

InputCuePosition middle_of(const ExtractedWord& word) {
  return InputCuePosition{(word.x + word.x2) / 2, (word.y + word.y2) / 2, word.page};
}

std::uint32_t page_count(const std::vector<ExtractedLine>& lines) {
  std::uint32_t pages = 0;
  for (const auto& line : lines) pages = std::max(pages, effective_page(line));
  return pages;
}

// Of every fourth cue with a destination, the body moves 100 pt up (or down, where up would
// leave the page) from it; every page gets a cue in each margin.
void add_bodies_apart_and_in_margins(std::vector<PlacedCue>& cues, const std::vector<ExtractedLine>& lines) {
  for (std::size_t k = 0; k < cues.size(); k += 4) {
    InputCue& cue = cues[k].input;
    if (!cue.pagePosition) continue;
    const float up = cue.pagePosition->y + kApartBy, down = cue.pagePosition->y - kApartBy;
    cue.cuePosition.y = up < kPageHeight - 10 ? up : down;
    cue.cuePosition.x += cue.cuePosition.x < 306 ? 12 : -12;  // a column of their own: they may meet the others'
    cues[k].body = Body::kApart;
  }
  std::map<std::uint32_t, std::pair<const ExtractedLine*, const ExtractedLine*>> edges;  // first, last
  for (const auto& line : lines) {
    if (running_text(line)) continue;
    auto [at, added] = edges.try_emplace(effective_page(line), &line, &line);
    if (!added) at->second.second = &line;
  }
  for (const auto& [page, first_last] : edges)
    for (const auto& [line, y] : {std::pair{first_last.first, kPageHeight - 24}, std::pair{first_last.second, 24.0f}}) {
      const std::size_t n = cues.size();
      InputCue cue{"m" + std::to_string(n), std::to_string(n + 1), {y > 400 ? 6.0f : 600.0f, y, page}, middle_of(line->words.front()), {}};
      cues.push_back({cue, line_text(*line), Body::kInMargin});
    }
  // In reading order of their bodies, as a show lists its cues.
  const auto marks = [](const PlacedCue& c) { return std::pair{c.input.cuePosition.page, -c.input.cuePosition.y}; };
  std::stable_sort(cues.begin(), cues.end(), [&](const PlacedCue& a, const PlacedCue& b) { return marks(a) < marks(b); });
}

// A cue on every third line and on every entrance: the body in the cue column beside the line,
// alternately left and right of the text; two of three with a destination on the middle word of
// the line.
std::vector<PlacedCue> cues_on(const std::vector<ExtractedLine>& lines) {
  std::vector<PlacedCue> cues;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ExtractedLine& line = lines[i];
    if (running_text(line) || (i % 3 != 0 && line.words.front().text != "Enter")) continue;
    const std::size_t n = cues.size();
    const float y = extent_of(line).centre();
    InputCue cue{"c" + std::to_string(n), std::to_string(n + 1), {n % 2 ? 560.0f : 24.0f, y + 3, line.page}, {}, {}};
    if (n % 3 != 2) cue.pagePosition = middle_of(line.words[line.words.size() / 2]);
    cues.push_back({cue, line_text(line)});
  }
  add_bodies_apart_and_in_margins(cues, lines);
  return cues;
}

// Every body on a page of the new script, between its bottom and top edge.
void expect_on_pages(const MigrationReport& report, std::uint32_t pages) {
  for (const auto& out : report.cues) {
    ASSERT_TRUE(out.cuePosition) << "cue " << out.cueNumber;
    EXPECT_GE(out.cuePosition->page, 1u) << "cue " << out.cueNumber;
    EXPECT_LE(out.cuePosition->page, pages) << "cue " << out.cueNumber;
    EXPECT_GE(out.cuePosition->y, 0.0f) << "cue " << out.cueNumber << " on its page";
    EXPECT_LE(out.cuePosition->y, kPageHeight) << "cue " << out.cueNumber << " on its page";
  }
}

std::string cues_json(const std::vector<PlacedCue>& cues) {
  std::vector<InputCue> inputs;
  for (const auto& c : cues) inputs.push_back(c.input);
  return json::write_json_text(inputs);
}

MigrationReport migrate(const std::filesystem::path& old_pdf, const std::filesystem::path& new_pdf,
                        const std::string& cues) {
  PdfImportJobs imports;
  PdfInspectionJobs inspections;
  MigrationProgress progress(nullptr, "w");
  const auto text = migrate_cue_positions_from_pdfs(
      MigrateFromPdfsRequest{read_bytes(old_pdf), read_bytes(new_pdf), std::nullopt, cues, std::nullopt}, imports,
      inspections, progress);
  EXPECT_TRUE(text && *text) << (text ? "cancelled" : text.error());
  auto report = json::read_json_text<MigrationReport>(**text);
  EXPECT_TRUE(report) << report.error();
  return *report;
}

struct Rewrite {
  std::string style, name;
};

class ScriptRewriteTest : public ::testing::TestWithParam<Rewrite> {};

TEST_P(ScriptRewriteTest, CuesStayOnTheirLines) {
  const auto& [style, name] = GetParam();
  const auto old_lines = lines_of(play_pdf(style, "original"));
  const auto new_lines = lines_of(play_pdf(style, name));
  const float leading = style == "play" ? 14.0f : 16.0f;
  const auto old_counts = text_counts(old_lines), new_counts = text_counts(new_lines);
  std::map<std::string, const ExtractedLine*> new_by_text;
  for (const auto& line : new_lines) new_by_text[line_text(line)] = &line;

  const auto cues = cues_on(old_lines);
  const MigrationReport report = migrate(play_pdf(style, "original"), play_pdf(style, name), cues_json(cues));
  ASSERT_EQ(report.cues.size(), cues.size());
  std::size_t surviving = 0;
  for (std::size_t k = 0; k < cues.size(); ++k) {
    const InputCue& in = cues[k].input;
    const OutputCue& out = report.cues[k];
    SCOPED_TRACE("cue " + in.cueNumber + " on \"" + cues[k].line + "\" (page " + std::to_string(in.cuePosition.page) + ")");
    ASSERT_TRUE(out.cuePosition);
    const bool beside = cues[k].body == Body::kBeside;
    if (beside && (out.pagePosition || out.fullyMigrated))
      EXPECT_EQ(out.cuePosition->x, in.cuePosition.x) << "a body keeps its column";
    if (beside && out.pagePosition) {
      EXPECT_EQ(out.cuePosition->page, out.pagePosition->page) << "a body stays on its destination's page";
      EXPECT_LE(std::fabs(out.cuePosition->y - out.pagePosition->y), leading) << "a body stays beside its destination";
    }
    if (!beside && out.pagePosition) {
      const float offset = in.cuePosition.y - in.pagePosition->y, kept = out.pagePosition->y + offset;
      if (kept >= 0 && kept <= kPageHeight) {
        EXPECT_EQ(out.cuePosition->page, out.pagePosition->page) << "a body apart keeps its offset";
        EXPECT_NEAR(out.cuePosition->y, kept, 0.01f) << "a body apart keeps its offset";
        EXPECT_EQ(out.cuePosition->x, in.cuePosition.x) << "a body apart keeps its column";
      }
    }
    const bool unique = old_counts.at(cues[k].line) == 1 && new_counts.count(cues[k].line) && new_counts.at(cues[k].line) == 1;
    if (!unique) continue;
    ++surviving;
    const ExtractedLine& target = *new_by_text.at(cues[k].line);
    EXPECT_TRUE(out.fullyMigrated) << "its line survives word for word";
    const Extent line = extent_of(target);
    const PagePoint& body = *out.cuePosition;
    if (beside) {
      EXPECT_EQ(body.page, effective_page(target));
      EXPECT_LE(std::fabs(body.y - (line.centre() + 3)), leading) << "the body is beside its line";
    }
    if (in.pagePosition) {
      ASSERT_TRUE(out.pagePosition);
      EXPECT_EQ(out.pagePosition->page, effective_page(target));
      EXPECT_GE(out.pagePosition->y, line.bottom - 0.5f);
      EXPECT_LE(out.pagePosition->y, line.top + 0.5f);
    }
  }
  EXPECT_GT(surviving, cues.size() / 2) << "the rewrite keeps most lines";
  expect_on_pages(report, page_count(new_lines));

  // Bodies that were apart stay apart.
  for (std::size_t a = 0; a < cues.size(); ++a)
    for (std::size_t b = a + 1; b < cues.size(); ++b) {
      const auto &ia = cues[a].input.cuePosition, &ib = cues[b].input.cuePosition;
      const auto &oa = *report.cues[a].cuePosition, &ob = *report.cues[b].cuePosition;
      const bool apart = ia.page != ib.page || std::hypot(ia.x - ib.x, ia.y - ib.y) > 1;
      const bool together = oa.page == ob.page && std::hypot(oa.x - ob.x, oa.y - ob.y) <= 1;
      EXPECT_FALSE(apart && together) << "cues " << cues[a].input.cueNumber << " and " << cues[b].input.cueNumber
                                      << " from " << json::write_json_text(cues[a].input) << " and " << json::write_json_text(cues[b].input)
                                      << " to " << json::write_json_text(report.cues[a]) << " and " << json::write_json_text(report.cues[b])
                                      << " end on one place (page " << oa.page << ", y " << oa.y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Rewrites, ScriptRewriteTest,
                         ::testing::Values(Rewrite{"play", "insert-early"}, Rewrite{"play", "delete-early"},
                                           Rewrite{"play", "rewrap"}, Rewrite{"play", "page-break"},
                                           Rewrite{"play", "scene-cut"}, Rewrite{"held-out", "insert-early"},
                                           Rewrite{"held-out", "delete-early"}, Rewrite{"held-out", "rewrap"},
                                           Rewrite{"held-out", "page-break"}, Rewrite{"held-out", "scene-cut"}),
                         [](const auto& info) {
                           std::string name = info.param.style + "_" + info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

std::filesystem::path printed_pdf(const std::string& layout) {
  const auto path = fixture_folder() / ("printed-" + layout + ".pdf");
  if (!std::filesystem::exists(path)) {
    const std::string command = std::string(WF_PRINTED_PLAY_PDF_MAKER) + " " + path.string() + " --layout " + layout;
    EXPECT_EQ(run(command), 0) << command;
  }
  return path;
}

// A cue on every line, furniture included, its body in the cue column: most with a destination
// on the line's middle word and some a highlight point on its first, every fourth body 100 pt
// from its destination, and the bodies in both margins of every page.
std::vector<PlacedCue> cues_on_every_line(const std::vector<ExtractedLine>& lines) {
  std::vector<PlacedCue> cues;
  for (const auto& line : lines) {
    const std::size_t n = cues.size();
    InputCue cue{"c" + std::to_string(n), std::to_string(n + 1), {n % 2 ? 580.0f : 16.0f, extent_of(line).centre(), line.page}, {}, {}};
    if (n % 5 != 4) cue.pagePosition = middle_of(line.words[line.words.size() / 2]);
    if (n % 3 == 0) cue.pagePosition2 = middle_of(line.words.front());
    cues.push_back({cue, line_text(line)});
  }
  add_bodies_apart_and_in_margins(cues, lines);
  return cues;
}

bool near(const std::optional<InputCuePosition>& in, const std::optional<PagePoint>& out) {
  if (!in || !out) return !in && !out;
  return in->page == out->page && std::fabs(in->x - out->x) <= 0.5f && std::fabs(in->y - out->y) <= 0.5f;
}

class PrintedPlayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PrintedPlayTest, TheSameScriptKeepsEveryCueInPlace) {
  const auto pdf = printed_pdf(GetParam());
  const auto lines = lines_of(pdf);
  const auto cues = cues_on_every_line(lines);
  const MigrationReport report = migrate(pdf, pdf, cues_json(cues));
  ASSERT_EQ(report.cues.size(), cues.size());
  EXPECT_EQ(report.successfullyMapped, cues.size());
  EXPECT_TRUE(report.nulledCueNumbers.empty());
  for (std::size_t k = 0; k < cues.size(); ++k) {
    const InputCue& in = cues[k].input;
    const OutputCue& out = report.cues[k];
    SCOPED_TRACE("cue " + in.cueNumber + " on \"" + cues[k].line + "\" (page " + std::to_string(in.cuePosition.page) + ")");
    EXPECT_TRUE(out.fullyMigrated);
    EXPECT_TRUE(near(in.cuePosition, out.cuePosition)) << "the body in place";
    EXPECT_TRUE(near(in.pagePosition, out.pagePosition)) << "the destination in place";
    EXPECT_TRUE(near(in.pagePosition2, out.pagePosition2)) << "the highlight in place";
  }
  expect_on_pages(report, page_count(lines));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PrintedPlayTest, ::testing::Values("edition", "typescript", "acting"));

}  // namespace
}  // namespace wrenfold::script_rewrite_test
