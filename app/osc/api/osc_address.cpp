/*
 * Splits an OSC address at its slashes and matches the words against one table of resources, which
 * also answers the name lookups and tells which route shapes a resource allows. Percent escapes
 * are decoded only after the split and only in the selector value, so an escaped slash stays
 * inside its value. The read-request test and the reply address work on the text alone and also
 * take addresses outside the root.
 */
#include "app/osc/api/osc_address.hpp"

#include <cstdint>
#include <cstring>

#include <array>
#include <vector>

#include "common/unicode/utf8.hpp"

namespace wrenfold::osc {
namespace {

struct ResourceRow {
  std::string_view word;
  std::string_view variant;
  OscResourceKind kind;
  bool item;
};
// Rows must stand in the order of OscResourceKind, because row_of uses the enum value as the
// index: Cues is 4 and so the fifth row. A new kind needs its row at the matching place.
constexpr std::array<ResourceRow, 10> kResources{{
    {"cue", "Cue", OscResourceKind::Cue, true},
    {"cue-category", "CueCategory", OscResourceKind::CueCategory, true},
    {"timer", "Timer", OscResourceKind::Timer, true},
    {"network-destination", "NetworkDestination", OscResourceKind::NetworkDestination, true},
    {"cues", "Cues", OscResourceKind::Cues, false},
    {"cue-categories", "CueCategories", OscResourceKind::CueCategories, false},
    {"timers", "Timers", OscResourceKind::Timers, false},
    {"network-destinations", "NetworkDestinations", OscResourceKind::NetworkDestinations, false},
    {"selected-cues", "SelectedCues", OscResourceKind::SelectedCues, false},
    {"warnings", "Warnings", OscResourceKind::Warnings, false},
}};

const ResourceRow& row_of(OscResourceKind kind) { return kResources[static_cast<std::size_t>(kind)]; }

// Returns at least one segment, so a caller may read the first and last unchecked. Empty parts are
// kept: "cues/" gives "cues" and "". The views point into the text behind rest and must not
// outlive it.
std::vector<std::string_view> split_segments(std::string_view rest) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (true) {
    const auto slash = rest.find('/', start);
    if (slash == std::string_view::npos) {
      segments.push_back(rest.substr(start));
      return segments;
    }
    segments.push_back(rest.substr(start, slash - start));
    start = slash + 1;
  }
}

std::optional<OscSelectorKind> item_selector(std::string_view word, OscResourceKind kind) {
  if (word == "id") return OscSelectorKind::Id;
  if (word == "name") return OscSelectorKind::Name;
  if (word == "index") return OscSelectorKind::Index;
  if (word == "shorthand" && kind == OscResourceKind::CueCategory) return OscSelectorKind::Shorthand;
  return std::nullopt;
}

std::optional<OscSelectorKind> list_selector(std::string_view word) {
  if (word == "ids") return OscSelectorKind::Id;
  if (word == "names") return OscSelectorKind::Name;
  if (word == "indexes") return OscSelectorKind::Index;
  return std::nullopt;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view resource_variant_name(OscResourceKind kind) { return row_of(kind).variant; }
std::string_view resource_word(OscResourceKind kind) { return row_of(kind).word; }
bool is_item_resource(OscResourceKind kind) { return row_of(kind).item; }

bool starts_with_root(std::string_view address) { return address.substr(0, kOscRoot.size()) == kOscRoot; }

// Goes by the last segment, so "/foo/get" counts as a read although no route matches it. The two
// fixed addresses are listed because their last words would not pass that test.
bool is_osc_read_request(std::string_view address) {
  if (address == "/wrenfold/unsubscribe" || address == "/wrenfold/version") return true;
  std::string_view rest = starts_with_root(address) ? address.substr(kOscRoot.size()) : address;
  const auto slash = rest.rfind('/');
  const auto last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  return last == "get" || last == "subscribe";
}

std::optional<OscResourceRoute> parse_osc_resource_route(std::string_view address) {
  if (!starts_with_root(address)) return std::nullopt;
  const auto segments = split_segments(address.substr(kOscRoot.size()));
  const ResourceRow* resource = nullptr;
  for (const auto& row : kResources)
    if (row.word == segments[0]) resource = &row;
  if (resource == nullptr) return std::nullopt;
  OscResourceRoute route;
  route.resource = resource->kind;
  route.verb = std::string(segments.back());
  const bool selected = resource->kind == OscResourceKind::SelectedCues;
  // The segment count picks the route shape: "cues/get" has 2, "selected-cues/set/ids" 3 and
  // "cue/name/LX-1.1/get" 4. With 2 or 4 segments the verb is passed on unchecked.
  switch (segments.size()) {
    case 2:
      if (resource->item) return std::nullopt;
      return route;
    case 3:
      if (!selected || segments[1] != "set") return std::nullopt;
      route.selector_kind = list_selector(segments[2]);
      if (!route.selector_kind) return std::nullopt;
      // For "selected-cues/set/ids" the verb was first read from the last segment as "ids" and has
      // to be replaced.
      route.verb = "set";
      route.selector_value = std::string();
      return route;
    case 4:
      if (resource->item) {
        route.selector_kind = item_selector(segments[1], resource->kind);
      } else if (selected) {
        route.selector_kind = list_selector(segments[1]);
      } else {
        return std::nullopt;
      }
      if (!route.selector_kind) return std::nullopt;
      route.selector_value = percent_decode_segment(segments[2]);
      return route;
    default:
      return std::nullopt;
  }
}

std::string osc_reply_address(std::string_view address) {
  if (starts_with_root(address)) return "/wrenfold/reply/" + std::string(address.substr(kOscRoot.size()));
  return "/wrenfold/reply" + std::string(address);
}

std::string percent_decode_segment(std::string_view segment) {
  std::string bytes;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    // The bound asks for two characters after the percent sign. An incomplete or non-hex escape
    // such as "%4" or "%zz" is copied as it stands, while "%2F" gives 2 * 16 + 15 = 47, a slash.
    if (segment[i] == '%' && i + 2 < segment.size()) {
      const int hi = hex_value(segment[i + 1]);
      const int lo = hex_value(segment[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += segment[i];
  }
  // Validity is settled once all bytes are joined, since the bytes of "%C3%A4" are valid UTF-8
  // only as a pair.
  return to_valid_utf8(bytes);
}

}  // namespace wrenfold::osc
