/*
 * Converts a page and a height on it to one distance measured down from the top of page 1, and
 * back. The constructor repairs the given extents and sums their heights into starts_, which start
 * and place then read; later pages continue from its last entry in steps of the fallback height.
 */
#include "common/cue_migration/page_scale.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wrenfold {

namespace {

// A page of no height would make two places on it one distance.
PageExtent usable(PageExtent extent) {
  if (!std::isfinite(extent.bottom)) extent.bottom = 0;
  // The bottom must be finite by now, since the new top is derived from it.
  if (!std::isfinite(extent.top) || extent.top < extent.bottom + 1) extent.top = extent.bottom + PageScale::kLetterHeight;
  return extent;
}

}  // namespace

PageScale::PageScale(std::vector<PageExtent> known, float highest_text) : known_(std::move(known)) {
  fallback_ = PageExtent{0, std::isfinite(highest_text) ? std::max(kLetterHeight, highest_text) : kLetterHeight};
  for (auto& extent : known_) extent = usable(extent);
  starts_.reserve(known_.size() + 1);
  double at = 0;
  // Known pages 792 and 842 high give starts 0, 792 and 1634; the last is the end of the known
  // pages.
  for (const auto& extent : known_) starts_.push_back(at), at += extent.top - extent.bottom;
  starts_.push_back(at);
}

float PageScale::highest_text(const std::vector<ExtractedLine>& lines) {
  // fmax ignores a NaN top.
  float highest = 0;
  for (const auto& line : lines)
    for (const auto& word : line.words) highest = std::fmax(highest, word.y2);
  return highest;
}

PageExtent PageScale::extent(std::uint32_t page) const {
  return page >= 1 && page <= known_.size() ? known_[page - 1] : fallback_;
}

double PageScale::height(std::uint32_t page) const {
  const PageExtent e = extent(page);
  return static_cast<double>(e.top) - e.bottom;
}

double PageScale::start(std::uint32_t page) const {
  if (page <= 1) return 0;
  if (page - 1 < starts_.size()) return starts_[page - 1];
  // Page 0 is never known, so height(0) is the fallback height.
  return starts_.back() + static_cast<double>(page - 1 - known_.size()) * height(0);
}

double PageScale::along(std::uint32_t page, float y) const {
  return start(std::max<std::uint32_t>(page, 1)) + (static_cast<double>(extent(page).top) - y);
}

PagePoint PageScale::place(double at, float x) const {
  at = std::max(at, 0.0);
  std::uint32_t page;
  if (at < starts_.back()) {
    // The last page whose start is not after the place.
    page = static_cast<std::uint32_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin());
  } else {
    const double beyond = std::floor((at - starts_.back()) / height(0));
    // The cap is applied as a double, before the cast, which is undefined for values beyond u32.
    // With known pages 792 and 842 high and a fallback of 792, distance 2634 gives beyond 1 and
    // page 4.
    page = static_cast<std::uint32_t>(std::min<double>(known_.size() + 1 + beyond, std::numeric_limits<std::uint32_t>::max()));
  }
  const PageExtent e = extent(page);
  const double y = std::clamp(static_cast<double>(e.top) - (at - start(page)), static_cast<double>(e.bottom),
                              static_cast<double>(e.top));
  return PagePoint{x, static_cast<float>(y), page};
}

bool PageScale::contains(const PagePoint& point) const {
  const PageExtent e = extent(point.page);
  return point.y >= e.bottom && (!known(point.page) || point.y <= e.top);
}

}  // namespace wrenfold
