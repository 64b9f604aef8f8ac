/*
 * Ties PagePoint to JSON through a table of three required fields, so a point lacking x, y or page
 * is refused rather than filled with zeros.
 */
#include "common/cues/page_point.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<PagePoint> {
  static constexpr std::string_view name = "PagePoint";
  static constexpr auto fields = std::make_tuple(required("x", &PagePoint::x), required("y", &PagePoint::y),
                                                 required("page", &PagePoint::page));
};
}  // namespace wrenfold::json

namespace wrenfold {
WF_JSON_RECORD(PagePoint)
}  // namespace wrenfold
