/*
 * Reads a PDF given as bytes to judge whether it is a scan, to extract its words page by page, or
 * to measure its pages. Each of these opens the document anew through open_pdf, goes through the
 * pages in order and stops at the first failure, so a caller gets a full result or an error, never
 * part of the pages. Words made only of white space are skipped both in counting and in
 * extraction, so the two agree on what text is.
 */
#include "app/pdf/text/pdf_text_scan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/pdf/text/pdf_text_extractor.hpp"
#include "common/unicode/white_space.hpp"

namespace wrenfold {

namespace {

bool counts(const TextWordBox& word) { return !unicode::trim_white_space(word.text).empty(); }

// A null flag means the run cannot be cancelled. Relaxed order is enough, as only the flag's own
// value matters here.
bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

struct OpenedPdf {
  std::unique_ptr<PdfTextDocument> doc;
  std::size_t pages = 0;
};

base::Result<OpenedPdf, std::string> open_pdf(std::span<const std::uint8_t> bytes) {
  auto doc = PdfTextDocument::open(bytes);
  if (!doc) return base::Err("Failed to open PDF: " + doc.error());
  auto pages = (*doc)->page_count();
  if (!pages) return base::Err("Failed to read page count: " + pages.error());
  return OpenedPdf{std::move(*doc), *pages};
}

std::string page_error(std::size_t index, const std::string& text) {
  return "Failed to extract text from page " + std::to_string(index + 1) + ": " + text;
}

ExtractedWord convert_word(const TextWordBox& word, std::uint32_t page) {
  // The zeros are the vertical fields, filled in below from the characters or, without any, from
  // the box.
  ExtractedWord out{word.text, page, static_cast<float>(word.left), 0, static_cast<float>(word.left + word.width), 0, 0};
  const float box_y = static_cast<float>(word.bottom), box_y2 = static_cast<float>(word.bottom + word.height);
  if (word.characters.empty()) {
    out.y = box_y;
    out.y2 = box_y2;
    // With no baseline known, the middle of the box takes its place: bottom 100 and height 12 give
    // 106.
    out.baselineY = static_cast<float>(word.bottom + word.height / 2);
    return out;
  }
  double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
  for (const auto& c : word.characters) {
    // fmin and fmax pass over a NaN, so one bad edge does not spoil the rest. Baseline 700 with
    // offsets -3 and 9 gives 697 and 709.
    low = std::fmin(low, c.baseline + c.lower_offset);
    high = std::fmax(high, c.baseline + c.upper_offset);
  }
  // Still infinite if no character had a usable edge; the word's box is used then.
  out.y = std::isfinite(low) ? static_cast<float>(low) : box_y;
  out.y2 = std::isfinite(high) ? static_cast<float>(high) : box_y2;
  out.baselineY = static_cast<float>(word.characters.front().baseline);
  return out;
}

}  // namespace

bool is_scanned_script(std::uint64_t page_count, std::uint64_t pages_with_text, std::uint64_t total_words) {
  // Both must hold: fewer than 100 words, and text on at most half the pages. Of 10 pages, 5 with
  // text and 99 words is a scan; 6 pages with text, or 100 words, is not. A document of no pages
  // counts as one.
  return total_words < 100 && 2 * pages_with_text <= page_count;
}

// Counts page by page and keeps only the counters: each page's lines go before the next is read.
base::Result<PdfTextScanResult, std::string> scan_pdf_text(std::span<const std::uint8_t> bytes,
                                                          const std::atomic<bool>* cancel) {
  auto pdf = open_pdf(bytes);
  if (!pdf) return base::Err(std::move(pdf).error());
  PdfTextScanResult result;
  result.pageCount = pdf->pages;
  for (std::size_t i = 0; i < pdf->pages; ++i) {
    // Looked at once before each page, so a cancel waits for the page in work and then gives an
    // error, not the counts so far.
    if (cancelled(cancel)) return base::Err(std::string("PDF text scan cancelled"));
    auto lines = pdf->doc->page_lines(i);
    if (!lines) return base::Err(page_error(i, lines.error()));
    std::uint64_t words = 0;
    for (const auto& line : *lines) words += static_cast<std::uint64_t>(std::count_if(line.begin(), line.end(), counts));
    if (words > 0) ++result.pagesWithText;
    result.totalWords += words;
  }
  result.isScanned = is_scanned_script(result.pageCount, result.pagesWithText, result.totalWords);
  return result;
}

base::Result<std::vector<std::vector<ExtractedLine>>, std::string> extract_pdf_page_text(
    std::span<const std::uint8_t> bytes, const PageProgress* progress, const std::atomic<bool>* cancel) {
  auto pdf = open_pdf(bytes);
  if (!pdf) return base::Err(std::move(pdf).error());
  std::vector<std::vector<ExtractedLine>> pages;
  pages.reserve(pdf->pages);
  for (std::size_t i = 0; i < pdf->pages; ++i) {
    if (cancelled(cancel)) return base::Err(std::string("PDF text extraction cancelled"));
    auto lines = pdf->doc->page_lines(i);
    if (!lines) return base::Err(page_error(i, lines.error()));
    const auto page = static_cast<std::uint32_t>(i + 1);
    std::vector<ExtractedLine> converted;
    for (const auto& line : *lines) {
      ExtractedLine out{page, {}};
      for (const auto& word : line)
        if (counts(word)) out.words.push_back(convert_word(word, page));
      // A line with no words left is dropped.
      if (!out.words.empty()) converted.push_back(std::move(out));
    }
    // A page without text still adds an empty entry, so pages[i] is always page i + 1.
    pages.push_back(std::move(converted));
    // Both a null pointer and an empty function are passed over, as calling an empty one would
    // throw. The call comes after the page is stored, so the last reports all pages done.
    if (progress && *progress) (*progress)(i + 1, pdf->pages);
  }
  return pages;
}

base::Result<std::vector<PageExtent>, std::string> pdf_page_extents(std::span<const std::uint8_t> bytes) {
  auto pdf = open_pdf(bytes);
  if (!pdf) return base::Err(std::move(pdf).error());
  std::vector<PageExtent> extents;
  extents.reserve(pdf->pages);
  for (std::size_t i = 0; i < pdf->pages; ++i) {
    auto range = pdf->doc->page_height_range(i);
    if (!range) return base::Err(page_error(i, range.error()));
    extents.push_back(PageExtent{static_cast<float>(range->first), static_cast<float>(range->second)});
  }
  return extents;
}

// Takes the pages by value and moves each page's lines on, so a caller that moves its vector in
// copies no words.
DocumentModel document_model_from_pages(std::vector<std::vector<ExtractedLine>> pages) {
  DocumentModel model;
  model.pages.reserve(pages.size());
  for (auto& lines : pages) model.pages.push_back(PageModel{std::move(lines)});
  return model;
}

}  // namespace wrenfold
