// Container kind codes a document can keep: the byte form of container ids marks roots with the
// top bit of the kind byte, so only codes below 128 can be stored and loaded again. Decoders of
// outside bytes refuse the others where they enter.
#pragma once

#include <cstdint>
#include <string>

#include "kelm/core/kelm_error.hpp"

namespace kelm {

inline bool is_storable_kind_code(std::uint8_t code) { return code < 0x80; }

inline KelmError unstorable_kind_error(std::uint8_t code) {
  return KelmError::decode_error("container kind code " + std::to_string(code) + " is out of range (0 to 127)");
}

}  // namespace kelm
