// Cue migration across the rewrites a script really goes through, on real PDFs (ReportLab,
// through make_play_pdf.py) in two layouts, the second one never looked at while the migration
// was tuned. Cues sit on lines of every kind (names, speeches, stage directions, headings), their
// bodies in the cue column left or right of the text, most with a destination on a word of
// their line. After each rewrite:
//   - a cue whose line survives word for word (and is the only line with that text in both
//     scripts) is fully migrated, its destination on that line's word in the new script;
//   - every body stays on its destination's page, within one line of it, at its old x;
//   - every body lies on a page, and no two bodies that were apart end at the same place.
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

struct PlacedCue {
  InputCue input;
  std::string line;  // the text of the line it marks
};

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
    if (n % 3 != 2) {
      const ExtractedWord& word = line.words[line.words.size() / 2];
      cue.pagePosition = InputCuePosition{(word.x + word.x2) / 2, (word.y + word.y2) / 2, word.page};
    }
    cues.push_back({cue, line_text(line)});
  }
  return cues;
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
    EXPECT_GE(out.cuePosition->y, 0.0f) << "on the page";
    EXPECT_LE(out.cuePosition->y, 792.0f) << "on the page";
    if (out.pagePosition || out.fullyMigrated) EXPECT_EQ(out.cuePosition->x, in.cuePosition.x) << "a body keeps its column";
    if (out.pagePosition) {
      EXPECT_EQ(out.cuePosition->page, out.pagePosition->page) << "a body stays on its destination's page";
      EXPECT_LE(std::fabs(out.cuePosition->y - out.pagePosition->y), leading) << "a body stays beside its destination";
    }
    const bool unique = old_counts.at(cues[k].line) == 1 && new_counts.count(cues[k].line) && new_counts.at(cues[k].line) == 1;
    if (!unique) continue;
    ++surviving;
    const ExtractedLine& target = *new_by_text.at(cues[k].line);
    EXPECT_TRUE(out.fullyMigrated) << "its line survives word for word";
    const Extent line = extent_of(target);
    const PagePoint& body = *out.cuePosition;
    EXPECT_EQ(body.page, effective_page(target));
    EXPECT_LE(std::fabs(body.y - (line.centre() + 3)), leading) << "the body is beside its line";
    if (in.pagePosition) {
      ASSERT_TRUE(out.pagePosition);
      EXPECT_EQ(out.pagePosition->page, effective_page(target));
      EXPECT_GE(out.pagePosition->y, line.bottom - 0.5f);
      EXPECT_LE(out.pagePosition->y, line.top + 0.5f);
    }
  }
  EXPECT_GT(surviving, cues.size() / 2) << "the rewrite keeps most lines";

  // Bodies that were apart stay apart.
  for (std::size_t a = 0; a < cues.size(); ++a)
    for (std::size_t b = a + 1; b < cues.size(); ++b) {
      const auto &ia = cues[a].input.cuePosition, &ib = cues[b].input.cuePosition;
      const auto &oa = *report.cues[a].cuePosition, &ob = *report.cues[b].cuePosition;
      const bool apart = ia.page != ib.page || std::hypot(ia.x - ib.x, ia.y - ib.y) > 1;
      const bool together = oa.page == ob.page && std::hypot(oa.x - ob.x, oa.y - ob.y) <= 1;
      EXPECT_FALSE(apart && together) << "cues " << cues[a].input.cueNumber << " and " << cues[b].input.cueNumber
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

}  // namespace
}  // namespace wrenfold::script_rewrite_test
