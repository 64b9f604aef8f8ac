// How much text a PDF holds (the import dialogue's question whether it is a scanned script),
// and the words of every page as the cue migration's document model wants them.
//
//   scan_pdf_text(bytes, &cancel)   {pageCount, pagesWithText, totalWords, isScanned}
//   extract_pdf_page_text(bytes, &progress, &cancel)   one list of ExtractedLine per page
//   pdf_page_extents(bytes)         each page's bottom and top edge, in the words' space
//
// Errors: "Failed to open PDF: …", "Failed to read page count: …", "Failed to extract text
// from page N: …", "PDF text scan cancelled", "PDF text extraction cancelled".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "common/cue_migration/document_model.hpp"
#include "common/events/command_results.hpp"

namespace wrenfold {

// Called with (page number, page count) after each page.
using PageProgress = std::function<void(std::size_t, std::size_t)>;

bool is_scanned_script(std::uint64_t page_count, std::uint64_t pages_with_text, std::uint64_t total_words);

base::Result<PdfTextScanResult, std::string> scan_pdf_text(std::span<const std::uint8_t> bytes,
                                                          const std::atomic<bool>* cancel);

base::Result<std::vector<std::vector<ExtractedLine>>, std::string> extract_pdf_page_text(
    std::span<const std::uint8_t> bytes, const PageProgress* progress, const std::atomic<bool>* cancel);

// Reads only the pages' boxes, not their text.
base::Result<std::vector<PageExtent>, std::string> pdf_page_extents(std::span<const std::uint8_t> bytes);

// The document model of a PDF: its pages' lines, as the migration engine reads them.
DocumentModel document_model_from_pages(std::vector<std::vector<ExtractedLine>> pages);

}  // namespace wrenfold
