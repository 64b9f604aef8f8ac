/*
 * Brings a stored window position back within reach when too little of the window would show. One
 * pass looks for a monitor that already shows enough and remembers the one nearest the window's
 * centre, to clamp to.
 */
#include "app/shell/monitors.hpp"

#include <algorithm>
#include <limits>

namespace wrenfold::shell {

namespace {

// Negative when the two spans lie apart.
double overlap(double start, double length, double area_start, double area_length) {
  return std::min(start + length, area_start + area_length) - std::max(start, area_start);
}

// Distance from a point to the nearest point of an area.
double distance_to(const MonitorArea& m, double x, double y) {
  double dx = std::max({m.origin.x - x, 0.0, x - (m.origin.x + m.size.width)});
  double dy = std::max({m.origin.y - y, 0.0, y - (m.origin.y + m.size.height)});
  return dx * dx + dy * dy;
}

}  // namespace

// An 800 wide window at x 2500 overlaps a 1920 wide monitor at 0 by 1920 - 2500 = -580, so x
// becomes 1920 - 800 = 1120.
Position keep_partly_on_monitors(Position position, Size size, const std::vector<MonitorArea>& monitors) {
  const double need_x = std::min(kMinVisibleWindowPart, size.width);
  const double need_y = std::min(kMinVisibleWindowPart, size.height);
  const MonitorArea* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  const double cx = position.x + size.width / 2, cy = position.y + size.height / 2;
  for (const auto& m : monitors) {
    if (overlap(position.x, size.width, m.origin.x, m.size.width) >= need_x &&
        overlap(position.y, size.height, m.origin.y, m.size.height) >= need_y)
      return position;
    if (double d = distance_to(m, cx, cy); d < best) {
      best = d;
      nearest = &m;
    }
  }
  if (!nearest) return position;
  // A window larger than the monitor has negative room; using 0 keeps std::clamp's bounds in order
  // and puts the window at the monitor's origin.
  auto clamp = [](double v, double lo, double room) { return std::clamp(v, lo, lo + std::max(room, 0.0)); };
  return Position{clamp(position.x, nearest->origin.x, nearest->size.width - size.width),
                  clamp(position.y, nearest->origin.y, nearest->size.height - size.height)};
}

}  // namespace wrenfold::shell
