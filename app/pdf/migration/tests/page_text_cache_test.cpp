#include "app/pdf/migration/page_text_cache.hpp"

#include <gtest/gtest.h>

#include "app/pdf/text/tests/pdf_fixtures.hpp"

namespace wrenfold {
namespace {

using testing::read_bytes;
using testing::script_pdf;

PdfBytes shared(std::vector<std::uint8_t> bytes) { return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)); }

std::shared_ptr<const PageLines> lines_of(std::size_t pages) { return std::make_shared<const PageLines>(pages); }

TEST(PageTextCacheTest, FindsTheSameBytesAndLetsTheLeastRecentGo) {
  PageTextCache cache(2);
  cache.keep(shared({1, 2, 3}), lines_of(1));
  cache.keep(shared({4, 5}), lines_of(2));
  ASSERT_TRUE(cache.find({1, 2, 3}));  // equal bytes in another vector; now the most recent
  cache.keep(shared({6}), lines_of(3));
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::size_t pages;  // 0: not found
  };
  for (const Case& c : std::vector<Case>{{{1, 2, 3}, 1}, {{4, 5}, 0}, {{6}, 3}, {{1, 2}, 0}, {{1, 2, 4}, 0}}) {
    const auto found = cache.find(c.bytes);
    EXPECT_EQ(found ? found->size() : 0u, c.pages) << c.bytes.size() << " bytes";
  }
  // Keeping the same bytes again replaces their lines instead of taking a second place.
  cache.keep(shared({6}), lines_of(4));
  EXPECT_EQ(cache.find({6})->size(), 4u);
  EXPECT_EQ(cache.find({1, 2, 3})->size(), 1u);
  // A PDF over the limit is read each time.
  std::vector<std::uint8_t> big(PageTextCache::kMaxPdfBytes + 1, 7);
  cache.keep(shared(big), lines_of(5));
  EXPECT_FALSE(cache.find(big));
}

TEST(PageTextCacheTest, ExtractsOnceAndReportsTheWholeProgressOfAFoundPdf) {
  PageTextCache cache(3);
  const auto bytes = shared(read_bytes(script_pdf("ten.pdf", 10)));
  std::vector<std::size_t> reports;
  const PageProgress progress = [&](std::size_t page, std::size_t total) {
    EXPECT_EQ(total, 10u);
    reports.push_back(page);
  };
  const auto read = page_text(cache, bytes, &progress, nullptr);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(reports.size(), 10u);
  const auto again = page_text(cache, shared(*bytes), &progress, nullptr);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->get(), read->get());
  EXPECT_EQ(reports.back(), 10u);
  EXPECT_EQ(reports.size(), 11u);
  // What the scan counts of the kept lines is what it counts of the PDF.
  const auto scan = scan_pdf_text(*bytes, nullptr);
  ASSERT_TRUE(scan) << scan.error();
  const auto counted = scan_of_pages(**again);
  EXPECT_EQ(std::tie(counted.pageCount, counted.pagesWithText, counted.totalWords, counted.isScanned),
            std::tie(scan->pageCount, scan->pagesWithText, scan->totalWords, scan->isScanned));
  // A cancelled or failed read keeps nothing.
  std::atomic<bool> cancel{true};
  const auto other = shared(read_bytes(script_pdf("twelve.pdf", 12)));
  EXPECT_FALSE(page_text(cache, other, nullptr, &cancel));
  EXPECT_FALSE(cache.find(*other));
  EXPECT_FALSE(page_text(cache, shared({'n', 'o'}), nullptr, nullptr));
  EXPECT_FALSE(cache.find({'n', 'o'}));
}

}  // namespace
}  // namespace wrenfold
