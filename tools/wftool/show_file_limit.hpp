// The largest show file wftool reads; a larger one is refused before it is read.
#pragma once

#include <cstddef>

namespace wftool {

inline constexpr std::size_t kShowFileLimit = std::size_t{1} << 30;

}  // namespace wftool
