/*
 * Checks that a window's stored place is kept while enough of it shows and is otherwise moved onto
 * a monitor.
 */
#include <gtest/gtest.h>

#include "app/shell/monitors.hpp"

namespace wrenfold::shell {
namespace {

TEST(Monitors, StoredPlacesStayAtLeastPartlyOnAMonitor) {
  const std::vector<MonitorArea> two{{{0, 0}, {1920, 1080}}, {{1920, 0}, {1280, 1024}}};
  struct Case {
    const char* name;
    Position stored;
    Size size;
    std::vector<MonitorArea> monitors;
    Position placed;
  };
  // At x = -700 a width of 800 leaves 100 showing and the place stays; at -780 only 20 show, so x
  // becomes 0. From 3500 it moves to 3200 - 800 = 2400, and from 5000 up to 1080 - 500 = 580.
  const Case cases[] = {
      {"wholly on the first", {100, 100}, {800, 500}, two, {100, 100}},
      {"across both", {1500, 200}, {800, 500}, two, {1500, 200}},
      {"mostly off the left edge, enough showing", {-700, 10}, {800, 500}, two, {-700, 10}},
      {"too little showing on the left", {-780, 10}, {800, 500}, two, {0, 10}},
      {"on a monitor that is gone", {3500, 300}, {800, 500}, two, {2400, 300}},
      {"far below everything", {200, 5000}, {800, 500}, two, {200, 580}},
      {"larger than the monitor keeps its top left on it", {-3000, -3000}, {2500, 1500}, two, {0, 0}},
      {"no monitor known", {-9000, 9000}, {800, 500}, {}, {-9000, 9000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keep_partly_on_monitors(c.stored, c.size, c.monitors), c.placed);
  }
}

}  // namespace
}  // namespace wrenfold::shell
