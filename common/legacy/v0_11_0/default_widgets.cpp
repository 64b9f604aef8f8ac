/*
 * Builds the two starter widgets that the default user gets in both the performance layout and the
 * widgets window.
 */
#include "common/legacy/v0_11_0/types.hpp"

namespace wrenfold::legacy::v0_11_0 {

std::vector<WidgetInstance> default_widgets_v0_12() {
  using v0_7_1::HorizontalAnchor;
  using v0_7_1::VerticalAnchor;
  WidgetInstance pair;
  pair.id = 1;
  pair.widget_type.value.emplace<GoButtonPair>();
  pair.position = {HorizontalAnchor::right, VerticalAnchor::bottom, 330.0f, 280.0f};
  pair.size = {300.0f, 200.0f};
  WidgetInstance stopwatch;
  stopwatch.id = 2;
  // Timer id 0 is also what reset_unknown_stopwatches falls back to, so sanitizing never changes
  // this widget.
  stopwatch.widget_type.value.emplace<StopwatchData>(StopwatchData{0});
  stopwatch.position = {HorizontalAnchor::right, VerticalAnchor::top, 250.0f, 50.0f};
  stopwatch.size = {0.0f, 0.0f};
  return {pair, stopwatch};
}

}  // namespace wrenfold::legacy::v0_11_0
