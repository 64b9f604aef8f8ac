// The words of one script PDF, page by page and line by line, as the cue migration reads them.
// Coordinates are the show's page space; a word's box runs x..x2 and y..y2.
//
//   auto model = parse_document_model_json(R"({"pages":[{"lines":[{"page":1,"words":[...]}]}]})");
//   line_text(line)       "To be or"   (word texts joined by one space)
//   effective_page(line)  the first word's page, else the line's own
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"

namespace wrenfold {

struct ExtractedWord {
  std::string text;
  std::uint32_t page = 0;
  float x = 0;
  float y = 0;
  float x2 = 0;
  float y2 = 0;
  float baselineY = 0;
  friend bool operator==(const ExtractedWord&, const ExtractedWord&) = default;
};

struct ExtractedLine {
  std::uint32_t page = 0;
  std::vector<ExtractedWord> words;
  friend bool operator==(const ExtractedLine&, const ExtractedLine&) = default;
};

struct PageModel {
  std::vector<ExtractedLine> lines;
  friend bool operator==(const PageModel&, const PageModel&) = default;
};

struct DocumentModel {
  std::vector<PageModel> pages;
  friend bool operator==(const DocumentModel&, const DocumentModel&) = default;
};

// A page's vertical extent in the same space (y up). Not part of the JSON model: the core reads
// it from the PDF beside the words.
struct PageExtent {
  float bottom = 0;
  float top = 792;
  friend bool operator==(const PageExtent&, const PageExtent&) = default;
};

WF_JSON_DECLARE(ExtractedWord)
WF_JSON_DECLARE(ExtractedLine)
WF_JSON_DECLARE(PageModel)
WF_JSON_DECLARE(DocumentModel)

std::string line_text(const ExtractedLine& line);
std::uint32_t effective_page(const ExtractedLine& line);

base::Result<DocumentModel, std::string> parse_document_model_json(std::string_view text);

}  // namespace wrenfold
