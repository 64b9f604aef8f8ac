// Where windows may go: the connected monitors' work areas, and the rule that keeps a window
// placed from stored geometry at least partly on one of them (a monitor unplugged since the
// geometry was stored must not leave the window out of reach).
//
//   Position p = keep_partly_on_monitors(stored, size, shell.monitors());
#pragma once

#include <vector>

#include "app/shell/window.hpp"

namespace wrenfold::shell {

struct MonitorArea {
  Position origin;
  Size size;
  bool operator==(const MonitorArea&) const = default;
};

// How much of a window must stay on a monitor each way (or all of it, when smaller).
inline constexpr double kMinVisibleWindowPart = 64;

// `position` when the window shows at least that much on some monitor (or no monitor is
// known); else the nearest place on the monitor nearest to it, wholly on it where it fits.
Position keep_partly_on_monitors(Position position, Size size, const std::vector<MonitorArea>& monitors);

}  // namespace wrenfold::shell
