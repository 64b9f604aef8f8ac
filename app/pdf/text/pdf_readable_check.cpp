#include "app/pdf/text/pdf_readable_check.hpp"

#include <algorithm>
#include <string_view>

#include "app/pdf/text/pdf_text_extractor.hpp"

namespace wrenfold {

namespace {

// Readers look for the header in the first kilobyte and for the end-of-file marker in the last
// one; poppler rebuilds a broken cross-reference table silently, so a file cut short would
// otherwise open with whatever pages survived.
constexpr std::size_t kMarkerWindow = 1024;

bool contains(std::span<const std::uint8_t> bytes, std::string_view marker) {
  return std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()) != bytes.end();
}

}  // namespace

base::Result<void, std::string> check_readable_pdf(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return base::Err(std::string("the file is empty"));
  if (!contains(bytes.first(std::min(bytes.size(), kMarkerWindow)), "%PDF-"))
    return base::Err(std::string("the file is not a PDF"));
  if (!contains(bytes.last(std::min(bytes.size(), kMarkerWindow)), "%%EOF"))
    return base::Err(std::string("the file is cut short"));
  auto document = PdfTextDocument::open(bytes);
  if (!document) return base::Err(std::move(document).error());
  auto pages = (*document)->page_count();
  if (!pages) return base::Err(std::move(pages).error());
  if (*pages == 0) return base::Err(std::string("the file has no pages"));
  // The first page must come apart into its content: a damaged object stream shows there.
  auto first = (*document)->page_lines(0);
  if (!first) return base::Err(std::move(first).error());
  return {};
}

}  // namespace wrenfold
