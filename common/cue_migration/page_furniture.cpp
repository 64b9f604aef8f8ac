#include "common/cue_migration/page_furniture.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "common/cue_migration/text_similarity.hpp"

namespace wrenfold {

namespace {

// A line's text with every run of digits as one '#': "Page 12" and "Page 13" are one text.
std::string furniture_key(const ExtractedLine& line) {
  std::string key;
  for (const char c : normalize_text(line_text(line))) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit) key += c;
    else if (key.empty() || key.back() != '#') key += '#';
  }
  return key;
}

float middle_of(const ExtractedLine& line) {
  float top = line.words.front().y2, bottom = line.words.front().y;
  for (const auto& word : line.words) top = std::max(top, word.y2), bottom = std::min(bottom, word.y);
  return (top + bottom) * 0.5f;
}

}  // namespace

std::vector<bool> page_furniture(const std::vector<ExtractedLine>& lines) {
  // Per page, its topmost and bottommost line (y runs up the page).
  struct Edges {
    std::size_t top, bottom;
  };
  std::map<std::uint32_t, Edges> pages;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].words.empty()) continue;
    const auto [at, added] = pages.try_emplace(effective_page(lines[i]), Edges{i, i});
    if (added) continue;
    if (middle_of(lines[i]) > middle_of(lines[at->second.top])) at->second.top = i;
    if (middle_of(lines[i]) < middle_of(lines[at->second.bottom])) at->second.bottom = i;
  }
  std::map<std::string, std::size_t> at_top, at_bottom;
  for (const auto& [page, edges] : pages) ++at_top[furniture_key(lines[edges.top])], ++at_bottom[furniture_key(lines[edges.bottom])];
  const std::size_t needed = std::max<std::size_t>(3, (pages.size() + 1) / 2);
  std::vector<bool> furniture(lines.size(), false);
  for (const auto& [page, edges] : pages) {
    if (at_top[furniture_key(lines[edges.top])] >= needed) furniture[edges.top] = true;
    if (at_bottom[furniture_key(lines[edges.bottom])] >= needed) furniture[edges.bottom] = true;
  }
  return furniture;
}

}  // namespace wrenfold
