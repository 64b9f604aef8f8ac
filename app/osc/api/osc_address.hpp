// The addresses of the OSC API under the root "/wrenfold/": resource routes, the read-request
// test and the reply address.
//
//   parse_osc_resource_route("/wrenfold/cue/name/LX-1.1/get")
//     -> {verb "get", resource Cue, selector Name, value "LX-1.1"}
//   is_osc_read_request("/wrenfold/cues/subscribe")   -> true
//   osc_reply_address("/wrenfold/cues/get")           -> "/wrenfold/reply/cues/get"
//
// Address words are compared byte for byte; only a route's selector value is percent-decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/unicode/utf8.hpp"

namespace wrenfold::osc {

inline constexpr std::string_view kOscRoot = "/wrenfold/";
inline constexpr std::string_view kOscErrorAddress = "/wrenfold/error";

enum class OscResourceKind {
  Cue,
  CueCategory,
  Timer,
  NetworkDestination,
  Cues,
  CueCategories,
  Timers,
  NetworkDestinations,
  SelectedCues,
  Warnings
};
enum class OscSelectorKind { Id, Name, Shorthand, Index };

std::string_view resource_variant_name(OscResourceKind kind);  // "Cues"
std::string_view resource_word(OscResourceKind kind);          // "cues"
bool is_item_resource(OscResourceKind kind);

struct OscResourceRoute {
  std::string verb;
  OscResourceKind resource = OscResourceKind::Cues;
  std::optional<OscSelectorKind> selector_kind;
  std::optional<std::string> selector_value;
};

bool starts_with_root(std::string_view address);
bool is_osc_read_request(std::string_view address);
std::optional<OscResourceRoute> parse_osc_resource_route(std::string_view address);
std::string osc_reply_address(std::string_view address);
// %XX escapes replaced by their byte, the rest kept; invalid UTF-8 becomes U+FFFD.
std::string percent_decode_segment(std::string_view segment);
using unicode::to_valid_utf8;

}  // namespace wrenfold::osc
