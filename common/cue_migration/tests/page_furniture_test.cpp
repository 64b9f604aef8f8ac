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

}  // namespace
}  // namespace wrenfold
