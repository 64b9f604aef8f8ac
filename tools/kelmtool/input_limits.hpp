// The largest files kelmtool's commands read; a larger one is refused before it is read.
#pragma once

#include <cstddef>

namespace kelmtool {

inline constexpr std::size_t kBlobLimit = std::size_t{1} << 30;
inline constexpr std::size_t kTableLimit = std::size_t{256} << 20;
inline constexpr std::size_t kTraceLimit = std::size_t{256} << 20;
// A gzipped trace is refused as soon as its inflated text passes this.
inline constexpr std::size_t kInflatedTraceLimit = std::size_t{1} << 30;

}  // namespace kelmtool
