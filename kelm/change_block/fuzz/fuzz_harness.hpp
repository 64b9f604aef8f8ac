// What the change-block fuzz targets share: a hard stop for a broken property (libFuzzer
// reports the abort with the input that caused it) and the split of an input into a selector
// byte and the bytes handed to the reader it picks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "kelm/core/bytes.hpp"

namespace kelm::fuzz {

inline void require(bool ok) {
  if (!ok) std::abort();
}

// The first byte and the rest, or nothing for an empty input.
inline std::optional<std::pair<std::uint8_t, BytesView>> split_selector(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::nullopt;
  return std::make_pair(data[0], BytesView(data + 1, size - 1));
}

}  // namespace kelm::fuzz
