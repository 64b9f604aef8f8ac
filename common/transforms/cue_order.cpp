/*
 * Orders cue JSON values by where they sit on the page, either as a pairwise comparison or as an
 * in-place stable sort. Both read positions through the same helper, which turns missing or
 * unusable coordinates into zero. The sort works on a separate list of keys: a first pass numbers
 * the lines of each page, and a second sorts the keys by page, line, x and input index. The cues
 * themselves are rearranged once, at the end.
 */
#include "common/transforms/cue_order.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "common/transforms/object_helpers.hpp"

namespace wrenfold::transforms {

namespace {

constexpr double kLineTolerance = 15;

struct Position {
  double page = 0;
  double x = 0;
  double y = 0;
};

double coordinate(const boost::json::value* position, const char* key) {
  double number = 0;
  const auto* member = position ? helpers::obj_get(*position, key) : nullptr;
  // NaN becomes 0 as well, because it compares false with everything and would break the ordering
  // std::sort requires.
  if (member == nullptr || !helpers::number_as_double(*member, number) || std::isnan(number)) return 0;
  return number;
}

Position position_of(const boost::json::value& cue) {
  const auto* position = helpers::obj_get(cue, "cuePosition");
  return {coordinate(position, "page"), coordinate(position, "x"), coordinate(position, "y")};
}

int three_way(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

struct SortKey {
  Position position;
  std::size_t line = 0;   // index of the cue's line on its page, top line first
  std::size_t index = 0;  // place in the input, for stability
};

}  // namespace

int compare_cue_positions(const boost::json::value& a, const boost::json::value& b) {
  const auto pa = position_of(a);
  const auto pb = position_of(b);
  if (const int page = three_way(pa.page, pb.page)) return page;
  // With y 500 for a and 480 for b, d is -20 and a comes first; a gap of exactly 15 still falls
  // through to x.
  const double d = pb.y - pa.y;
  if (std::fabs(d) > kLineTolerance) return d < 0 ? -1 : 1;
  return three_way(pa.x, pb.x);
}

void sort_cues_by_position(boost::json::array& cues) {
  std::vector<SortKey> keys(cues.size());
  for (std::size_t i = 0; i < cues.size(); ++i) keys[i] = {position_of(cues[i]), 0, i};
  // Lines: walk each page's cues from the greatest y down, starting a new line at each gap
  // wider than the tolerance. Ties in y are broken by input order so lines are well defined.
  std::vector<std::size_t> by_y(keys.size());
  for (std::size_t i = 0; i < by_y.size(); ++i) by_y[i] = i;
  std::sort(by_y.begin(), by_y.end(), [&](std::size_t a, std::size_t b) {
    const auto& pa = keys[a].position;
    const auto& pb = keys[b].position;
    if (pa.page != pb.page) return pa.page < pb.page;
    if (pa.y != pb.y) return pa.y > pb.y;
    return a < b;
  });
  for (std::size_t k = 1; k < by_y.size(); ++k) {
    const auto& previous = keys[by_y[k - 1]];
    auto& current = keys[by_y[k]];
    const bool same_page = previous.position.page == current.position.page;
    const bool same_line = same_page && previous.position.y - current.position.y <= kLineTolerance;
    current.line = same_line ? previous.line : (same_page ? previous.line + 1 : 0);
  }
  std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
    if (a.position.page != b.position.page) return a.position.page < b.position.page;
    if (a.line != b.line) return a.line < b.line;
    if (a.position.x != b.position.x) return a.position.x < b.position.x;
    return a.index < b.index;
  });
  boost::json::array sorted;
  sorted.reserve(cues.size());
  // Each index occurs once among the keys, so no cue is moved from twice.
  for (const auto& key : keys) sorted.push_back(std::move(cues[key.index]));
  cues = std::move(sorted);
}

}  // namespace wrenfold::transforms
