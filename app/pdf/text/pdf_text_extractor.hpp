// The one adapter over the PDF text extractor (poppler's text layout, the engine behind
// pdftotext): a document opened from bytes, its page count, and per page the text lines in
// reading order, each a list of words with their boxes and per-character baselines.
//
//   auto doc = PdfTextDocument::open(bytes);          // "…" error text on a broken PDF
//   auto lines = (*doc)->page_lines(0);                // page index from 0
//   auto [bottom, top] = *(*doc)->page_height_range(0); // the page's vertical extent
//
// Coordinates are the show's page space: PDF user space, x to the right and y upwards from the
// bottom of the page (poppler's own layout runs y down from the top of the crop box; it is
// turned over here, once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace wrenfold {

struct TextCharacter {
  double baseline = 0;      // vertical position of the baseline
  double upper_offset = 0;  // upper vertical edge minus the baseline
  double lower_offset = 0;  // lower vertical edge minus the baseline
};

struct TextWordBox {
  std::string text;  // UTF-8
  double left = 0;
  double bottom = 0;  // the smaller vertical coordinate of the box
  double width = 0;
  double height = 0;
  std::vector<TextCharacter> characters;  // empty when the extractor gives none
};

using TextLineWords = std::vector<TextWordBox>;

class PdfTextDocument {
 public:
  virtual ~PdfTextDocument() = default;
  static base::Result<std::unique_ptr<PdfTextDocument>, std::string> open(std::span<const std::uint8_t> bytes);
  virtual base::Result<std::size_t, std::string> page_count() const = 0;
  virtual base::Result<std::vector<TextLineWords>, std::string> page_lines(std::size_t index) const = 0;
  // The bottom and top edge of the page (its crop box, turned as the text is), in the same space.
  virtual base::Result<std::pair<double, double>, std::string> page_height_range(std::size_t index) const = 0;
};

}  // namespace wrenfold
