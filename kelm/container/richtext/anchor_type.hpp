// Which end of a mark an anchor stands for.
#pragma once

#include <cstdint>

namespace kelm {

enum class AnchorType : std::uint8_t { Start, End };

}  // namespace kelm
