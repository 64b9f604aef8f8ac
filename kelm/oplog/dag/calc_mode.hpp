// How one version turns into another; the walks propose it and the diff calculator uses it.
#pragma once

#include <cstdint>
#include <string>

namespace kelm {

enum class CalcMode : std::uint8_t { Checkout = 0, Import = 1, ImportGreaterUpdates = 2, Linear = 3 };

inline std::string to_string(CalcMode mode) {
  switch (mode) {
    case CalcMode::Checkout: return "Checkout";
    case CalcMode::Import: return "Import";
    case CalcMode::ImportGreaterUpdates: return "ImportGreaterUpdates";
    case CalcMode::Linear: return "Linear";
  }
  return "Checkout";
}

}  // namespace kelm
