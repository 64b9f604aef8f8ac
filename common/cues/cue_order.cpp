#include "common/cues/cue_order.hpp"

#include <cmath>
#include <limits>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "common/cues/stable_merge_sort.hpp"

namespace wrenfold {

namespace {

constexpr double kLineTolerance = 15;
constexpr double kMissingPage = 9007199254740991.0;  // Number.MAX_SAFE_INTEGER in the pages
constexpr double kMissingY = std::numeric_limits<double>::quiet_NaN();

int sign_of(double difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

// A finite JSON number, or nothing.
bool finite_number(const boost::json::object& position, const char* key, double& out) {
  const auto* member = position.if_contains(key);
  if (member == nullptr) return false;
  switch (member->kind()) {
    case boost::json::kind::int64: out = static_cast<double>(member->get_int64()); return true;
    case boost::json::kind::uint64: out = static_cast<double>(member->get_uint64()); return true;
    case boost::json::kind::double_: out = member->get_double(); return std::isfinite(out);
    default: return false;
  }
}

std::vector<std::size_t> merge_order_of(const std::vector<CuePlace>& places) {
  return stable_merge_order(places.size(), [&](std::size_t a, std::size_t b) {
    return compare_cue_positions(places[a], places[b]);
  });
}

}  // namespace

CuePlace cue_place(const PagePoint& position) {
  return {static_cast<double>(position.page), static_cast<double>(position.x), static_cast<double>(position.y)};
}

CuePlace cue_place(const boost::json::value& cue) {
  CuePlace place{kMissingPage, 0, kMissingY};
  const auto* object = cue.if_object();
  const auto* member = object ? object->if_contains("cuePosition") : nullptr;
  const auto* position = member ? member->if_object() : nullptr;
  if (position == nullptr) return place;
  if (!finite_number(*position, "page", place.page)) place.page = kMissingPage;
  if (!finite_number(*position, "x", place.x)) place.x = 0;
  if (!finite_number(*position, "y", place.y)) place.y = kMissingY;
  return place;
}

int compare_cue_positions(const CuePlace& a, const CuePlace& b) {
  if (a.page != b.page) return sign_of(a.page - b.page);
  // NaN (a missing y) fails the test: such cues share a line with every other.
  const double rise = b.y - a.y;
  if (std::fabs(rise) > kLineTolerance) return sign_of(rise);
  return sign_of(a.x - b.x);
}

int compare_cue_positions(const CueState& a, const CueState& b) {
  return compare_cue_positions(cue_place(a.cuePosition), cue_place(b.cuePosition));
}

int compare_cue_positions(const boost::json::value& a, const boost::json::value& b) {
  return compare_cue_positions(cue_place(a), cue_place(b));
}

void sort_cues_by_position(std::vector<CueState>& cues) {
  std::vector<CuePlace> places;
  places.reserve(cues.size());
  for (const auto& cue : cues) places.push_back(cue_place(cue.cuePosition));
  apply_merge_order(cues, merge_order_of(places), {});
}

void sort_cues_by_position(boost::json::array& cues) {
  std::vector<CuePlace> places;
  places.reserve(cues.size());
  for (const auto& cue : cues) places.push_back(cue_place(cue));
  apply_merge_order(cues, merge_order_of(places), boost::json::array(cues.storage()));
}

}  // namespace wrenfold
