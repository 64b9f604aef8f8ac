#include "common/cue_migration/page_furniture.hpp"

#include <algorithm>
#include <map>
#include <set>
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

// Lines this close to a page's outermost one stand at the edge with it (a page number set apart
// from the running header on its height is a line of its own).
constexpr float kBesideEdge = 2;

}  // namespace

std::vector<bool> page_furniture(const std::vector<ExtractedLine>& lines) {
  // Per page, the middles of its topmost and bottommost line (y runs up the page).
  struct Edges {
    float top, bottom;
  };
  std::map<std::uint32_t, Edges> pages;
  for (const auto& line : lines) {
    if (line.words.empty()) continue;
    const float middle = middle_of(line);
    const auto [at, added] = pages.try_emplace(effective_page(line), Edges{middle, middle});
    at->second.top = std::max(at->second.top, middle);
    at->second.bottom = std::min(at->second.bottom, middle);
  }
  enum Place { kInside, kTop, kBottom };
  std::vector<Place> place(lines.size(), kInside);
  std::vector<std::string> keys(lines.size());
  // Per key, the pages it stands at the top and at the bottom of, and whether it stands inside one.
  std::map<std::string, std::set<std::uint32_t>> at_top, at_bottom;
  std::set<std::string> inside;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].words.empty()) continue;
    const std::uint32_t page = effective_page(lines[i]);
    const Edges& edges = pages.at(page);
    const float middle = middle_of(lines[i]);
    keys[i] = furniture_key(lines[i]);
    if (middle >= edges.top - kBesideEdge) place[i] = kTop, at_top[keys[i]].insert(page);
    else if (middle <= edges.bottom + kBesideEdge) place[i] = kBottom, at_bottom[keys[i]].insert(page);
    else inside.insert(keys[i]);
  }
  // A header may run on some pages only (not on the title page, not on scene openings): a
  // quarter of the pages is enough, as long as the text stands nowhere inside a page.
  const std::size_t needed = std::max<std::size_t>(3, (pages.size() + 3) / 4);
  std::vector<bool> furniture(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (place[i] == kInside || inside.count(keys[i])) continue;
    const auto& edge = place[i] == kTop ? at_top : at_bottom;
    furniture[i] = edge.at(keys[i]).size() >= needed;
  }
  return furniture;
}

}  // namespace wrenfold
