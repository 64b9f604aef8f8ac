// Lines and documents for the alignment and migration tests, built from texts.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "common/cue_migration/document_model.hpp"

namespace wrenfold::testing {

// One line of words laid out left to right at height `top` (10 units per character).
inline ExtractedLine make_line(const std::string& text, std::uint32_t page, float top = 0, float left = 0) {
  ExtractedLine line{page, {}};
  std::istringstream words(text);
  float x = left;
  for (std::string word; words >> word;) {
    const float width = 10.0f * static_cast<float>(word.size());
    line.words.push_back(ExtractedWord{word, page, x, top, x + width, top + 12, top + 10});
    x += width + 5;
  }
  return line;
}

inline std::vector<ExtractedLine> make_lines(const std::vector<std::string>& texts) {
  std::vector<ExtractedLine> lines;
  for (const auto& text : texts) lines.push_back(make_line(text, 1));
  return lines;
}

inline std::vector<const ExtractedLine*> pointers(const std::vector<ExtractedLine>& lines) {
  std::vector<const ExtractedLine*> out;
  for (const auto& line : lines) out.push_back(&line);
  return out;
}

}  // namespace wrenfold::testing
