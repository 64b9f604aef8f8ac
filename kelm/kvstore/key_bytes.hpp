// What the store's parts share about keys and their bytes: the order of keys, and the error for
// bytes that are no table or block.
#pragma once

#include <algorithm>

#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

inline bool key_less(BytesView a, BytesView b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

inline KelmError invalid_bytes() { return KelmError::decode_error("Invalid bytes"); }

}  // namespace kelm
