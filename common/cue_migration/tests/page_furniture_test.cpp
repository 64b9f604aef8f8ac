#include "common/cue_migration/page_furniture.hpp"

#include <gtest/gtest.h>

#include "common/cue_migration/tests/alignment_test_support.hpp"

namespace wrenfold {
namespace {

using testing::make_line;

// Six pages (y runs up): a running header at the top, the play between, the page number at the
// bottom; "JACK" heads the text of two pages and "Page 3 of 6" replaces one page number.
TEST(PageFurnitureTest, HeadersAndPageNumbersOfMostPagesAreFurniture) {
  std::vector<ExtractedLine> lines;
  for (std::uint32_t page = 1; page <= 6; ++page) {
    lines.push_back(make_line(page == 4 ? "JACK" : "THE BEANSTALK", page, 700));
    lines.push_back(make_line(page <= 2 ? "JACK" : "Enter the giant", page, 600));
    lines.push_back(make_line("Fee fi fo fum", page, 500));
    lines.push_back(make_line(page == 3 ? "Page 3 of 6" : std::to_string(page), page, 40));
  }
  const auto furniture = page_furniture(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::uint32_t page = lines[i].page;
    const std::size_t row = i % 4;
    const bool expected = (row == 0 && page != 4) || (row == 3 && page != 3);
    EXPECT_EQ(furniture[i], expected) << line_text(lines[i]) << " on page " << page;
  }
  // Two pages are too few to tell furniture from the play.
  EXPECT_EQ(page_furniture({make_line("A", 1, 700), make_line("B", 1, 40), make_line("A", 2, 700), make_line("B", 2, 40)}),
            std::vector<bool>(4, false));
}

// Furniture is what stands at the edges only: a speaker's name atop most pages that also speaks
// inside them, and "Exit." at most bottoms, stay in; a header on a third of the pages and a
// page number beside it on one height are furniture.
TEST(PageFurnitureTest, RecurringLinesOfThePlayAreNotFurniture) {
  std::vector<ExtractedLine> lines;
  for (std::uint32_t page = 1; page <= 12; ++page) {
    if (page % 3 == 0) lines.push_back(make_line("THE RIVALS", page, 750)), lines.push_back(make_line(std::to_string(page), page, 751, 500));
    lines.push_back(make_line("SIR ANTHONY.", page, 700));
    lines.push_back(make_line(page == 3 ? "SIR ANTHONY." : "Fee fi fo fum", page, 500));
    lines.push_back(make_line("Exit.", page, 40));
  }
  for (const auto& [text, y] : {std::pair{"Curtain", 700}, {"Exit.", 400}, {"The end", 40}}) lines.push_back(make_line(text, 13, y));
  const auto furniture = page_furniture(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string text = line_text(lines[i]);
    EXPECT_EQ(furniture[i], text == "THE RIVALS" || (lines[i].page % 3 == 0 && text == std::to_string(lines[i].page))) << text << " on page " << lines[i].page;
  }
}

}  // namespace
}  // namespace wrenfold
