/*
 * Checks text counting, extraction and page extents on PDFs generated at test time, taking the
 * expected values from elsewhere: the fixture maker's word count, the page sizes handed to
 * ReportLab, the boxes pdftotext reports. The fixtures live in one folder for the whole program,
 * and script_pdf reuses a file whose name already exists, so tests asking for the same name share
 * one document and different options need a different name. The tests run python3, qpdf and
 * pdftotext as commands.
 */
#include "app/pdf/text/pdf_text_scan.hpp"

#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "app/pdf/text/tests/pdf_fixtures.hpp"
#include "base/numbers/decimal_reader.hpp"

namespace wrenfold {
namespace {

using testing::fixture_folder;
using testing::read_bytes;
using testing::script_pdf;

TEST(PdfTextScanTest, CountsTheWordsOfTheSourceText) {
  // A name of its own: the fixture folder is shared by the whole program, and a "ten.pdf" made
  // earlier without the word count would leave no count to read.
  const auto path = script_pdf("ten-counted.pdf", 10, "--words-file " + (fixture_folder() / "ten.words").string());
  // The count is written while the PDF is made, so this read must come after script_pdf.
  const auto count = read_bytes(fixture_folder() / "ten.words");
  const auto expected = std::stoull(std::string(count.begin(), count.end()));
  const auto result = scan_pdf_text(read_bytes(path), nullptr);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (PdfTextScanResult{10, 10, expected, false}));
}

TEST(PdfTextScanTest, ImageOnlyPdfIsScanned) {
  const auto result = scan_pdf_text(read_bytes(script_pdf("images.pdf", 10, "--image-only")), nullptr);
  ASSERT_TRUE(result) << result.error();
  // Pages without text still count as pages: ten pages, none with text, no words.
  EXPECT_EQ(*result, (PdfTextScanResult{10, 0, 0, true}));
}

// Both conditions must hold: with 10 pages, 5 with text and 99 words is scanned, but a hundredth
// word or a sixth page with text is enough to turn the answer. A document without pages counts as
// scanned.
TEST(PdfTextScanTest, ScannedRule) {
  EXPECT_TRUE(is_scanned_script(10, 5, 99));
  EXPECT_FALSE(is_scanned_script(10, 5, 100));
  EXPECT_FALSE(is_scanned_script(10, 6, 99));
  EXPECT_TRUE(is_scanned_script(0, 0, 0));
}

// Pages of three sizes (ReportLab), the third turned a quarter (qpdf): each page's own extent,
// the turned one with its width as its height, as its words are laid out.
TEST(PdfTextScanTest, PageExtentsAreEachPagesOwn) {
  const auto flat = fixture_folder() / "sizes.pdf", turned = fixture_folder() / "sizes-turned.pdf";
  ASSERT_EQ(testing::run("/usr/bin/python3 -c \"from reportlab.pdfgen import canvas; c = canvas.Canvas('" + flat.string() +
                         "', pagesize=(612, 792)); c.drawString(72, 700, 'one'); c.showPage(); c.setPageSize((842, 595)); "
                         "c.drawString(72, 500, 'two'); c.showPage(); c.setPageSize((400, 300)); c.drawString(20, 20, 'three'); "
                         "c.showPage(); c.save()\""),
            0);
  // Turns page 3 only, so its 400 by 300 box stands 400 high.
  ASSERT_EQ(testing::run("qpdf --rotate=+90:3 " + flat.string() + " " + turned.string()), 0);
  const auto extents = pdf_page_extents(read_bytes(turned));
  ASSERT_TRUE(extents) << extents.error();
  EXPECT_EQ(*extents, (std::vector<PageExtent>{{0, 792}, {0, 595}, {0, 400}}));
  const auto pages = extract_pdf_page_text(read_bytes(turned), nullptr, nullptr);
  ASSERT_TRUE(pages) << pages.error();
  // Text and extents must agree on the turned space. The word drawn 20 points from the left edge
  // reaches about 380 after the turn: within 400, but above the unturned height of 300.
  for (std::size_t i = 0; i < pages->size(); ++i)
    for (const auto& line : (*pages)[i])
      for (const auto& word : line.words) EXPECT_LE(word.y2, (*extents)[i].top) << word.text;
  EXPECT_FALSE(pdf_page_extents(std::vector<std::uint8_t>{'n', 'o'}));
}

TEST(PdfTextScanTest, CancelAndErrors) {
  const auto bytes = read_bytes(script_pdf("ten.pdf", 10));
  // Raised before either call, so both must give up on a flag that is already set.
  std::atomic<bool> cancel{true};
  EXPECT_EQ(scan_pdf_text(bytes, &cancel).error(), "PDF text scan cancelled");
  EXPECT_EQ(extract_pdf_page_text(bytes, nullptr, &cancel).error(), "PDF text extraction cancelled");
  const std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'd', 'f'};
  const auto broken = scan_pdf_text(junk, nullptr);
  ASSERT_FALSE(broken);
  // rfind from position 0 is a prefix test; the reason after the prefix is left open.
  EXPECT_EQ(broken.error().rfind("Failed to open PDF: ", 0), 0u) << broken.error();
  // Cancelling after the third page stops before the fourth.
  cancel = false;
  std::size_t last = 0;
  // Pages 1 and 2 store false and page 3 stores true, so a fourth call would show as a larger
  // last.
  const PageProgress progress = [&](std::size_t page, std::size_t) { last = page, cancel = page == 3; };
  EXPECT_FALSE(extract_pdf_page_text(bytes, &progress, &cancel));
  EXPECT_EQ(last, 3u);
}

// Our words against pdftotext's: the same boxes, turned over into y-up page space, with the
// baseline where the fixture drew the line.
TEST(PdfTextScanTest, WordsMatchPdftotextInPageSpace) {
  const auto path = script_pdf("ten.pdf", 10);
  const auto html = (fixture_folder() / "ten.html").string();
  ASSERT_EQ(testing::run("pdftotext -f 1 -l 1 -bbox-layout " + path.string() + " " + html), 0);
  const auto text = read_bytes(html);
  const std::string layout(text.begin(), text.end());
  // Groups 1 to 4 are the box, group 5 the word. The pattern contains a parenthesis followed by a
  // quote, which would end a raw string without the re delimiter.
  const std::regex word_pattern(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  // The matches point into layout, which must outlive them unchanged.
  std::vector<std::smatch> oracle(std::sregex_iterator(layout.begin(), layout.end(), word_pattern), std::sregex_iterator());

  std::vector<std::size_t> seen;
  // Packs both arguments into one number: page 10 of 10 gives 1010.
  const PageProgress progress = [&](std::size_t page, std::size_t total) { seen.push_back(page * 100 + total); };
  const auto pages = extract_pdf_page_text(read_bytes(path), &progress, nullptr);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen.back(), 1010u);
  const auto& lines = (*pages)[0];
  ASSERT_EQ(lines.size(), 30u);
  // Runs on across the lines without a reset, so word order is compared too; the check after the
  // loops catches words the extraction left out.
  std::size_t k = 0;
  constexpr double kPageHeight = 792;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].page, 1u);
    EXPECT_FLOAT_EQ(lines[i].words.front().baselineY, 720.0f - 20.0f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(lines[i].words.front().x, 72.0f);
    for (const auto& word : lines[i].words) {
      ASSERT_LT(k, oracle.size());
      const auto& o = oracle[k++];
      EXPECT_EQ(word.text, o[5].str());
      EXPECT_NEAR(word.x, base::read_f64(o[1].str()).value(), 1e-3);
      EXPECT_NEAR(word.x2, base::read_f64(o[3].str()).value(), 1e-3);
      // pdftotext measures downwards from the top of the page, so its yMax is the lower edge: a
      // yMax of 80 becomes 712 here.
      EXPECT_NEAR(word.y, kPageHeight - base::read_f64(o[4].str()).value(), 1e-3);
      EXPECT_NEAR(word.y2, kPageHeight - base::read_f64(o[2].str()).value(), 1e-3);
      EXPECT_LT(word.y, word.baselineY);
      EXPECT_GT(word.y2, word.baselineY);
    }
  }
  EXPECT_EQ(k, oracle.size());
}

}  // namespace
}  // namespace wrenfold
