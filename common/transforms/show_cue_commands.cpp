// setCue, addCue, deleteCue and deleteCues, and the cue field checks they share.
#include <array>
#include <cmath>
#include <limits>

#include "common/transforms/argument_readers.hpp"
#include "common/cues/cue_order.hpp"
#include "common/transforms/item_collections.hpp"
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/record_checks.hpp"
#include "common/transforms/show_commands.hpp"
#include "common/transforms/uuid_fields.hpp"

namespace wrenfold::transforms::show_commands {

using boost::json::value;

namespace {

// The members add_cue hands to require_add_fields. cueDestinationShape and
// cueDestinationStrikethrough are not among them, as add_cue fills them in itself.
constexpr std::array<std::string_view, 8> kAddCueFields = {
    "cueNumber", "cueCategory", "cueNotes", "cueDestination",
    "cuePosition", "cueDescription", "cueExtensions", "ignoredWarningTypes"};

// A page point as the cue's record holds it: x and y any numbers held as 32-bit floats (a
// number beyond their range becomes infinite), page an integer from 0 to 4294967295.
struct PagePoint {
  float x = 0;
  float y = 0;
  std::uint64_t page = 0;
};

// The nearest 32-bit float the way a float conversion rounds; beyond the range, infinite.
float to_f32(double d) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Halfway between the largest float, 2^128 - 2^104, and 2^128. Rounding to nearest sends this
  // midpoint and everything above it to infinity.
  constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(d) >= kOverflow) return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  // Values between the largest float and the midpoint round back to the largest float:
  // 3.4028235e38 ends here, while 1e39 has already become infinite. Both cases are settled before
  // the cast, which C++ does not define for doubles beyond the float range.
  if (std::fabs(d) > kMax) return static_cast<float>(d < 0 ? -kMax : kMax);
  return static_cast<float>(d);
}

// Takes integers only, so 5.0 held as a double is refused. Zero passes here and is turned down
// later by check_point_values with its own message.
bool read_page_integer(const value& v, std::uint64_t& page) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (v.is_uint64()) page = v.get_uint64();
  else if (v.is_int64() && v.get_int64() >= 0) page = static_cast<std::uint64_t>(v.get_int64());
  else return false;
  return page <= kMax;
}

// Tells whether the value has the form of a point, not whether its numbers are acceptable. An x of
// 1e39 reads well, becomes infinite in to_f32 and then fails the finite check, which gives a more
// exact error than a failed read.
std::optional<PagePoint> read_page_point(const value& v) {
  PagePoint point;
  double x = 0;
  double y = 0;
  const auto* px = helpers::obj_get(v, "x");
  const auto* py = helpers::obj_get(v, "y");
  const auto* page = helpers::obj_get(v, "page");
  if (!px || !py || !page || !helpers::number_as_double(*px, x) || !helpers::number_as_double(*py, y) ||
      !read_page_integer(*page, point.page)) {
    return std::nullopt;
  }
  point.x = to_f32(x);
  point.y = to_f32(y);
  return point;
}

// The normalized text is thrown away; the call serves as a yes or no test and the payload keeps
// its own spelling.
bool is_uuid_text(const value& v) { return v.is_string() && normalize_uuid_field(v.get_string(), "").ok(); }

// The finite-coordinate and positive-page checks of a point that has read.
Status check_point_values(const PagePoint& point, const std::string& name) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return fail(name + " coordinates must be finite numbers");
  if (point.page == 0) return fail(name + ".page must be a positive integer");
  return {};
}

// Accepts null, a page target or a cue target, tried in that order. Once the page form has read,
// its verdict is final: a page of 0 fails even if a valid cueId stands beside it.
Status check_cue_destination(const value& destination) {
  if (destination.is_null()) return {};
  const auto* page_position = helpers::obj_get(destination, "pagePosition");
  const auto* highlight = helpers::obj_get(destination, "highlightPosition");
  const auto page_point = page_position ? read_page_point(*page_position) : std::nullopt;
  // An absent or null highlight counts as readable. One that is present but does not read rules
  // out the page form.
  const bool highlight_reads = highlight == nullptr || highlight->is_null() || read_page_point(*highlight);
  if (page_point && highlight_reads) {
    WF_TRY_VOID(check_point_values(*page_point, "cueDestination.pagePosition"));
    if (highlight != nullptr && !highlight->is_null()) {
      // The dereference relies on highlight_reads: a highlight that is neither absent nor null has
      // already read once.
      WF_TRY_VOID(check_point_values(*read_page_point(*highlight), "cueDestination.highlightPosition"));
    }
    return {};
  }
  const auto* cue_id = helpers::obj_get(destination, "cueId");
  if (cue_id != nullptr && is_uuid_text(*cue_id)) {
    // A cue target may not carry a pagePosition as well.
    if (page_position != nullptr) return fail("cueDestination.pagePosition is malformed");
    return {};
  }
  return fail("cueDestination must be null, an object with pagePosition/highlightPosition, or an object with cueId");
}

Status check_reads(const value& v, Status (*reader)(const value&), std::string_view field) {
  auto verdict = reader(v);
  if (!verdict) return fail(std::string(field) + " is malformed: " + verdict.error());
  return {};
}

}  // namespace

// Absent members pass, which lets set_cue send just the fields it changes; add_cue calls
// require_add_fields first for that reason. Members not named here go through unexamined, and the
// payload is not altered.
Status validate_cue_fields(const boost::json::object& payload) {
  if (const auto* v = payload.if_contains("cueNumber"); v && !v->is_string()) return fail("cueNumber must be a string");
  if (const auto* v = payload.if_contains("cueDescription"); v && !v->is_string()) {
    return fail("cueDescription must be a string");
  }
  if (const auto* v = payload.if_contains("cueNotes"); v && !v->is_string() && !v->is_null()) {
    return fail("cueNotes must be a string or null");
  }
  if (const auto* v = payload.if_contains("cueCategory"); v && !is_uuid_text(*v)) return fail("cueCategory must be a string");
  if (const auto* v = payload.if_contains("cuePosition")) {
    const auto point = read_page_point(*v);
    // A point that does not read and a point with bad numbers fail with different messages, hence
    // the second check below.
    if (!point) return fail("cuePosition must be an object with numeric x and y and a positive integer page");
    WF_TRY_VOID(check_point_values(*point, "cuePosition"));
  }
  if (const auto* v = payload.if_contains("cueDestination")) WF_TRY_VOID(check_cue_destination(*v));
  if (const auto* v = payload.if_contains("cueExtensions")) WF_TRY_VOID(check_reads(*v, records::read_cue_extensions, "cueExtensions"));
  if (const auto* v = payload.if_contains("ignoredWarningTypes")) {
    WF_TRY_VOID(check_reads(*v, records::read_warning_types, "ignoredWarningTypes"));
  }
  if (const auto* v = payload.if_contains("cueDestinationShape");
      v && !(v->is_string() && (v->get_string() == "none" || v->get_string() == "circle"))) {
    return fail("cueDestinationShape must be \"none\" or \"circle\"");
  }
  if (const auto* v = payload.if_contains("cueDestinationStrikethrough"); v && !v->is_bool()) {
    return fail("cueDestinationStrikethrough must be a boolean");
  }
  return {};
}

void delete_cues_by_ids(value& state, const std::vector<std::string>& ids) {
  auto* cues = helpers::obj_get_mut(state, "cues");
  if (cues == nullptr || !cues->is_array()) return;
  auto& items = cues->get_array();
  remove_items_with_ids(items, ids);
  // With no ids nothing can point at a removed cue, so the scan is skipped.
  if (ids.empty()) return;
  for (auto& cue : items) {
    const auto* destination = helpers::obj_get(cue, "cueDestination");
    const auto* target = destination ? helpers::obj_get(*destination, "cueId") : nullptr;
    // Matches the given ids rather than the cues really removed, so a link to an id that was
    // already gone is cleared too.
    if (target && target->is_string() && std::find(ids.begin(), ids.end(), target->get_string()) != ids.end()) {
      // The whole destination becomes null, not just its cueId. The get_object call holds because
      // a member was found in this cue above.
      cue.get_object()["cueDestination"] = nullptr;
    }
  }
}

// The payload and id are checked before the state is touched, but the full record check comes
// after the write. A direct caller that gets an error from it must discard the state, as
// apply_osc_set_command does.
Status set_cue(value& state, const Arguments& args) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  WF_TRY_VOID(validate_cue_fields(*payload));
  WF_TRY(auto id, read_required_id(*payload));
  WF_TRY(auto* cues, state_array_field(state, "cues"));
  WF_TRY_VOID(update_item_by_id(*cues, *payload, id, "Cue"));
  WF_TRY_VOID(check_item_after_write(*cues, id, "Cue", records::read_cue_state));
  // Other fields do not affect the position, so the list keeps its order without a new sort.
  if (payload->contains("cuePosition")) sort_cues_by_position(*cues);
  return {};
}

Status add_cue(value& state, const Arguments& args) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  WF_TRY_VOID(require_add_fields(*payload, kAddCueFields));
  WF_TRY_VOID(validate_cue_fields(*payload));
  WF_TRY(auto given_id, read_optional_id(*payload));
  // The arguments are read-only, so the defaults go into a copy. They fill gaps only: a payload
  // with the shape "circle" keeps it.
  boost::json::object cue = *payload;
  if (!cue.contains("cueDestinationShape")) cue["cueDestinationShape"] = "none";
  if (!cue.contains("cueDestinationStrikethrough")) cue["cueDestinationStrikethrough"] = false;
  WF_TRY(auto* cues, state_array_field(state, "cues"));
  // The id that comes back is the one to look up afterwards, since the payload may have given
  // none.
  WF_TRY(auto id, insert_item_with_id(*cues, std::move(cue), std::move(given_id), "Cue"));
  WF_TRY_VOID(check_item_after_write(*cues, id, "Cue", records::read_cue_state));
  sort_cues_by_position(*cues);
  return {};
}

// An id that matches no cue is not an error, because delete_cues_by_ids reports nothing.
Status delete_cue(value& state, const Arguments& args) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  WF_TRY(auto id, read_required_id(*payload));
  delete_cues_by_ids(state, {id});
  return {};
}

// Takes the list itself as the first argument, not a payload object. An empty list succeeds and
// removes nothing; the list is collected in full before the first cue goes.
Status delete_cues(value& state, const Arguments& args) {
  const auto* first = argument_at(args, 0);
  if (first == nullptr || !first->is_array()) return fail("cueIds must be an array");
  WF_TRY(auto ids, collect_string_list(first->get_array()));
  delete_cues_by_ids(state, ids);
  return {};
}

}  // namespace wrenfold::transforms::show_commands
