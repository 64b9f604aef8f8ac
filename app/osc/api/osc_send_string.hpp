// A hand-typed OSC message: one line of text, the address first, then the arguments, each an
// Int, a Float or a String by the first rule that fits; double quotes (typographic ones
// included) group words.
//
//   parse_osc_send_string("/label \"two words\" 3") -> {"/label", {String "two words", Int 3}}
//   parse_dotted_ipv4("192.168.001.10")            -> nothing (leading zero)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/osc/api/osc_arguments.hpp"

namespace wrenfold::osc {

OscResult<OscMessage> parse_osc_send_string(std::string_view text);
// Four decimal parts 0 to 255, no leading zeros, nothing else, at most 15 characters.
std::optional<std::array<std::uint8_t, 4>> parse_dotted_ipv4(std::string_view text);

}  // namespace wrenfold::osc
