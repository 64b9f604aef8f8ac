/*
 * Builds V0_11_0 user settings, either from defaults or from a V0_10_2 user. The default user
 * starts from blank settings with both layouts filled and then gains a visibility for each
 * built-in category. The conversion copies the plain fields, passes both layouts through
 * widen_layout and works out the visibilities from the show's categories. The functions share no
 * state.
 */
#include <set>

#include "common/legacy/v0_11_0/types.hpp"

namespace wrenfold::legacy::v0_11_0 {

UserSettings default_user_settings_v0_11_0() {
  UserSettings user;
  user.performance_layout.widgets = default_widgets_v0_12();
  user.widgets_window_layout.widgets = default_widgets_v0_12();
  return user;
}

std::map<std::uint32_t, CueCategoryVisibility> all_visible(const std::vector<v0_10_2::CueCategory>& categories) {
  std::map<std::uint32_t, CueCategoryVisibility> visibility;
  for (const auto& category : categories) visibility.emplace(category.id, CueCategoryVisibility::visible);
  return visibility;
}

std::map<std::string, UserSettings> default_user_settings_by_username() {
  UserSettings user = default_user_settings_v0_11_0();
  user.cue_category_visibility = all_visible(v0_10_2::get_default_cue_categories());
  return {{v0_10_0::kDefaultUsername, std::move(user)}};
}

PerformanceLayout widen_layout(v0_10_2::PerformanceLayout layout) {
  PerformanceLayout out;
  out.widgets.reserve(layout.widgets.size());
  for (auto& widget : layout.widgets) {
    WidgetInstance wide;
    wide.id = widget.id;
    // Assignment picks the new alternative by type, not by index, so the two kind lists need not
    // share an order.
    std::visit([&](auto& kind) { wide.widget_type.value = std::move(kind); }, widget.widget_type.value);
    wide.position = widget.position;
    wide.size = widget.size;
    out.widgets.push_back(std::move(wide));
  }
  return out;
}

UserSettings convert_user_settings_v0_10_2_to_v0_11_0(v0_10_2::UserSettings user,
                                                      const std::vector<v0_10_2::CueCategory>& categories) {
  const std::set<std::uint32_t> visible(user.visible_cue_category_ids.begin(), user.visible_cue_category_ids.end());
  UserSettings out;
  out.current_window = user.current_window;
  out.zoom_level = user.zoom_level;
  out.table_view_options = user.table_view_options;
  out.performance_layout = widen_layout(std::move(user.performance_layout));
  out.widgets_window_layout = widen_layout(std::move(user.widgets_window_layout));
  out.widgets_window_state = user.widgets_window_state;
  // The show's categories drive the loop, not the user's list: with categories 5 and 9 and a list
  // of {9, 42}, the result is 5 hidden and 9 visible, and 42 is never looked at.
  for (const auto& category : categories)
    out.cue_category_visibility.emplace(
        category.id, visible.count(category.id) ? CueCategoryVisibility::visible : CueCategoryVisibility::hidden);
  out.show_view_mode = user.show_view_mode;
  return out;
}

}  // namespace wrenfold::legacy::v0_11_0
