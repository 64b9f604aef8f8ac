/*
 * Orders cues by page, line and x, for typed cues and JSON cues alike. Both kinds are first
 * reduced to CuePlace values, one comparison ranks those, and the merge sort returns input indices
 * by which the cues are then moved. keep_listed_cue_order uses the same sort with list positions
 * as keys instead of places.
 */
#include "common/cues/cue_order.hpp"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "common/cues/stable_merge_sort.hpp"

namespace wrenfold {

namespace {

// A gap of exactly 15 is still one line: y 100 and y 85 are ordered by x, y 100 and y 84 by
// height.
constexpr double kLineTolerance = 15;

// NaN fails both tests and gives 0, so such a pair counts as equal.
int sign_of(double difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

// A member as a double: a number of any kind as it is, anything else (or nothing) as 0.
double number_or_zero(const boost::json::object& position, const char* key) {
  const auto* member = position.if_contains(key);
  if (member == nullptr) return 0;
  switch (member->kind()) {
    // Boost.JSON holds numbers in three kinds; handling each one lets a page of 2 and a page of
    // 2.0 compare equal.
    case boost::json::kind::int64: return static_cast<double>(member->get_int64());
    case boost::json::kind::uint64: return static_cast<double>(member->get_uint64());
    case boost::json::kind::double_: return member->get_double();
    default: return 0;
  }
}

// The sort passes input indices, and places stays unmoved while they are ordered, so each cue's
// place is read just once.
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
  const auto* object = cue.if_object();
  const auto* member = object ? object->if_contains("cuePosition") : nullptr;
  const auto* position = member ? member->if_object() : nullptr;
  if (position == nullptr) return {};
  return {number_or_zero(*position, "page"), number_or_zero(*position, "x"), number_or_zero(*position, "y")};
}

int compare_cue_positions(const CuePlace& a, const CuePlace& b) {
  if (a.page < b.page) return -1;
  if (a.page > b.page) return 1;
  // An infinite coordinate can make the rise NaN, which fails the test: by x then.
  const double rise = b.y - a.y;
  // y grows upwards, so a at y 700 and b at y 650 give a rise of -50 and a comes first.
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
  // The new array shares the storage of cues, because Boost.JSON copies elements instead of moving
  // them when the storages differ.
  apply_merge_order(cues, merge_order_of(places), boost::json::array(cues.storage()));
}

// With A, B, C listed and cues C, X, A, the keys are 2, 3 + 1 = 4 and 0, which gives A, C, X.
void keep_listed_cue_order(boost::json::array& cues, const boost::json::array& listed) {
  auto id_of = [](const boost::json::value& cue) -> std::string_view {
    const auto* object = cue.if_object();
    const auto* id = object ? object->if_contains("id") : nullptr;
    return id && id->is_string() ? std::string_view(id->get_string()) : std::string_view();
  };
  // The keys are views into the strings of listed, so they hold only while that array is
  // unchanged.
  std::unordered_map<std::string_view, std::size_t> place;
  // emplace keeps the first entry, so an id listed twice counts at its earlier place.
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (auto id = id_of(listed[i]); !id.empty()) place.emplace(id, i);
  // Listed cues by their place, the others after them in their own order.
  std::vector<std::size_t> key(cues.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    auto found = place.find(id_of(cues[i]));
    // Adding listed.size() puts unlisted cues behind every listed place, and adding i keeps their
    // own order. A cue without a string id lands here too, as empty ids are never stored.
    key[i] = found == place.end() ? listed.size() + i : found->second;
  }
  const auto order = stable_merge_order(cues.size(), [&](std::size_t a, std::size_t b) {
    return key[a] < key[b] ? -1 : (key[a] > key[b] ? 1 : 0);
  });
  apply_merge_order(cues, order, boost::json::array(cues.storage()));
}

}  // namespace wrenfold
