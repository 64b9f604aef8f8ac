// The pages of one script as heights stacked in reading order, so that places on different
// pages compare and interpolate as distances along the script, and bodies can be kept on their
// page. A page's extent comes from the PDF (its crop box, as the text scan reads it); a page
// the caller knows nothing of (the word models of the JSON entry carry no sizes) runs from 0 up
// to the larger of US Letter's 792 and the highest text of the script for distances, but has
// no top edge: its height is only a guess (an A4 page's top margin lies above 792), and a body
// there is never pulled down by it.
//
//   PageScale pages(extents, highest_text);
//   pages.along(page, y)        distance from the top of page 1 down to the place
//   pages.place(at, x)          the place at that distance
//   pages.contains(point)       whether the point lies on its page, between both edges
#pragma once

#include <cstdint>
#include <vector>

#include "common/cue_migration/document_model.hpp"
#include "common/cues/page_point.hpp"

namespace wrenfold {

class PageScale {
 public:
  static constexpr float kLetterHeight = 792;

  PageScale() : PageScale({}, kLetterHeight) {}
  PageScale(std::vector<PageExtent> known, float highest_text);

  // The highest text top of a script's lines (0 without words).
  static float highest_text(const std::vector<ExtractedLine>& lines);

  PageExtent extent(std::uint32_t page) const;
  // Whether the page's extent came with the call (not estimated).
  bool known(std::uint32_t page) const { return page >= 1 && page <= known_.size(); }
  double along(std::uint32_t page, float y) const;
  // Page 1's top for distances before it; pages past the known ones are of the fallback height.
  PagePoint place(double at, float x) const;
  // Where `page` begins and ends along the script.
  double start(std::uint32_t page) const;
  double end(std::uint32_t page) const { return start(page) + height(page); }
  // An estimated page's top edge is not checked.
  bool contains(const PagePoint& point) const;

 private:
  double height(std::uint32_t page) const;

  std::vector<PageExtent> known_;
  std::vector<double> starts_;  // starts_[k]: where page k + 1 begins; one more for the end
  PageExtent fallback_;
};

}  // namespace wrenfold
