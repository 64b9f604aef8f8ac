/*
 * Takes shows from V0_8_3 to V0_9_2 in two steps. The first dissolves the optional window state:
 * what concerns the view goes to the user settings, the rest to the show settings, with defaults
 * when there was no window. The second converts only the cue categories and moves everything else
 * across unchanged.
 */
#include "common/migrations/convert.hpp"
#include "common/migrations/early_steps.hpp"

namespace wrenfold::migrations {

using namespace legacy;

namespace {

// The view of a show that kept none: no zoom of its own (0.0, which the document window takes as
// "fit the viewer's own choice" until the user zooms), the two default widgets.
v0_8_5::UserSettings default_view() {
  using v0_7_1::HorizontalAnchor;
  using v0_7_1::VerticalAnchor;
  using v0_7_1::WidgetType;
  v0_8_5::UserSettings view;
  view.current_window = v0_7_1::WindowType::pdf;
  view.zoom_level = 0.0;
  view.table_view_options.zoom_level = 1.0;
  // The fields are filled by position, so their order must match the widget record.
  view.performance_layout.widgets = {
      {1, WidgetType::goButtonPair, {HorizontalAnchor::right, VerticalAnchor::bottom, 330, 280}, {300, 200}},
      {2, WidgetType::stopwatch, {HorizontalAnchor::right, VerticalAnchor::top, 250, 50}, {0, 0}},
  };
  return view;
}

v0_9_2::CueCategory convert_category(v0_7_1::CueCategory category) {
  v0_9_2::CueCategory out;
  out.id = category.id;
  out.full_name = std::move(category.full_name);
  out.short_hand = std::move(category.short_hand);
  out.color = std::move(category.color);
  out.visible = category.visible;
  // The three existing flags keep their values. The last two members have no counterpart in the
  // old settings and start as true. The values are positional, so reordering the record's members
  // would silently swap flags.
  out.settings = v0_9_2::CueCategorySettings{category.settings.arrows_hidden, category.settings.hide_page_label,
                                              category.settings.notes_hidden, true, true};
  out.default_cue_extensions = std::move(category.default_cue_extensions);
  return out;
}

}  // namespace

v0_8_5::ShowFile migrate_v0_8_3_to_v0_8_5(v0_8_3::ShowFile show) {
  v0_8_5::ShowFile out;
  out.cues = std::move(show.cues);
  out.cue_categories = std::move(show.cue_categories);
  // Both scales already belong to the show, so they are copied before the branch and hold with or
  // without a window.
  out.settings.cue_scale = show.settings.cue_scale;
  out.settings.cue_destination_scale = show.settings.cue_destination_scale;
  // Without a window there is no source for the remaining members. The destination address and
  // port are not set here and keep the defaults of the record.
  if (!show.window) {
    out.user_settings = default_view();
    out.settings.independant_numbers_for_cue_categories = false;
    out.settings.scroll_on_go_next_cue = true;
    return out;
  }
  // A reference into `show`, which this function owns, so the layout and the address can be moved
  // out of it.
  auto& window = *show.window;
  out.user_settings.current_window = window.current_window;
  out.user_settings.zoom_level = window.zoom_level;
  out.user_settings.table_view_options = window.table_view_options;
  out.user_settings.performance_layout = std::move(window.performance_layout);
  out.settings.independant_numbers_for_cue_categories = window.independant_numbers_for_cue_categories;
  // The flag may be absent even when there is a window. It then counts as true, the same value a
  // show without a window gets above.
  out.settings.scroll_on_go_next_cue = window.scroll_on_go_next_cue.value_or(true);
  out.settings.destination_ip_address = std::move(window.destination_ip_address);
  out.settings.destination_port = window.destination_port;
  return out;
}

v0_9_2::ShowFile migrate_v0_8_5_to_v0_9_2(v0_8_5::ShowFile show) {
  v0_9_2::ShowFile out;
  out.cues = std::move(show.cues);
  // Categories are the only part whose record type changes in this step; their order is that of
  // the old list.
  out.cue_categories = convert_list<v0_9_2::CueCategory>(std::move(show.cue_categories), convert_category);
  out.user_settings = std::move(show.user_settings);
  out.settings = std::move(show.settings);
  return out;
}

}  // namespace wrenfold::migrations
