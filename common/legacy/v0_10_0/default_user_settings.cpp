/*
 * Builds the user map that a show takes when its file has no `userSettingsByUsername` key.
 */
#include "common/legacy/v0_10_0/types.hpp"

namespace wrenfold::legacy::v0_10_0 {

namespace {

WidgetInstance widget(std::int32_t id, WidgetType kind, HorizontalAnchor h, VerticalAnchor v, float x, float y,
                      float width, float height) {
  return {id, std::move(kind), {h, v, x, y}, {width, height}};
}

}  // namespace

std::map<std::string, UserSettings> default_user_settings_by_username_v0_10_0() {
  // `widgets_window_layout` and `widgets_window_state` are not assigned below and stay as the type
  // initialises them.
  UserSettings settings;
  settings.current_window = WindowType::pdf;
  settings.zoom_level = 1.0;
  settings.table_view_options.zoom_level = 1.0;
  // The numbers after the anchors are x, y, width and height, so the button pair sits at (330,
  // 280) from bottom right and measures 300 by 200.
  settings.performance_layout.widgets = {
      widget(1, WidgetType{GoButtonPair{}}, HorizontalAnchor::right, VerticalAnchor::bottom, 330, 280, 300, 200),
      widget(2, WidgetType{StopwatchData{0}}, HorizontalAnchor::right, VerticalAnchor::top, 250, 50, 0, 0),
  };
  // The identifiers of the four built-in categories (lighting, sound, audio visual, stage
  // management), in their order.
  settings.visible_cue_category_ids = {1, 2, 3, 4};
  settings.show_view_mode = ShowViewMode::editMode;
  // The key must stay the name `__default__`, under which the tests look this user up.
  return {{kDefaultUsername, std::move(settings)}};
}

}  // namespace wrenfold::legacy::v0_10_0
