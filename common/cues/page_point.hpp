// PagePoint: a point on one page of the script (x, y in the page's PDF units; page from 1).
#pragma once

#include <cstdint>

#include "common/json/codec_fwd.hpp"

namespace wrenfold {

struct PagePoint {
  float x = 0;
  float y = 0;
  std::uint32_t page = 0;
  friend bool operator==(const PagePoint&, const PagePoint&) = default;
};

WF_JSON_DECLARE(PagePoint)

}  // namespace wrenfold
