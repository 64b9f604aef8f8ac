/*
 * Brings the V0_7 records to V0_8_3. Each cue gets a full page point and converted extensions, and
 * the cue scale moves from the optional window state to the show settings. The window's other
 * members carry over when there is a window.
 */
#include "common/migrations/convert.hpp"
#include "common/migrations/cue_extension_maps.hpp"
#include "common/migrations/early_steps.hpp"

namespace wrenfold::migrations {

using namespace legacy;

namespace {

// Where V0_7 cues had no horizontal position, the page point takes this one.
constexpr float kCuePositionX = 10.0f;

v0_8_3::CueState convert_cue_to_v0_8_3(v0_7_1::CueState cue) {
  v0_8_3::CueState out;
  out.id = cue.id;
  out.cue_number = std::move(cue.cue_number);
  out.cue_category = cue.cue_category;
  out.cue_notes = std::move(cue.cue_notes);
  out.page_position = cue.page_position;
  // The old position is the vertical one: a cue at 120 on page 3 becomes the point {10, 120, 3}.
  out.cue_position = v0_7_1::PagePoint{kCuePositionX, cue.cue_position, cue.page_number};
  out.cue_description = std::move(cue.cue_description);
  out.cue_extensions = migrate_cue_extension_map_v0_7_5_to_v0_8_3(std::move(cue.cue_extensions));
  return out;
}

// Leaves out the cue scale, which migrate_v0_7_5_to_v0_8_3 reads from the old window itself.
v0_8_3::WindowPersistentState convert_window(v0_7_1::WindowPersistentState window) {
  v0_8_3::WindowPersistentState out;
  out.current_window = window.current_window;
  out.scroll_on_go_next_cue = window.scroll_on_go_next_cue;
  out.zoom_level = window.zoom_level;
  out.independant_numbers_for_cue_categories = window.independant_numbers_for_cue_categories;
  out.table_view_options = window.table_view_options;
  out.performance_layout = std::move(window.performance_layout);
  out.destination_ip_address = std::move(window.destination_ip_address);
  out.destination_port = window.destination_port;
  return out;
}

}  // namespace

// Both versions use the same record types, so there is nothing to convert.
v0_7_1::ShowFile migrate_v0_7_1_to_v0_7_5(v0_7_1::ShowFile show) { return show; }

v0_8_3::ShowFile migrate_v0_7_5_to_v0_8_3(v0_7_1::ShowFile show) {
  v0_8_3::ShowFile out;
  out.cues = convert_list<v0_8_3::CueState>(std::move(show.cues), convert_cue_to_v0_8_3);
  out.cue_categories = std::move(show.cue_categories);
  // One old number sets both new scales: 1.5 gives {1.5, 1.5}, and a show without a window gives
  // {1.0, 1.0}.
  const double scale = show.window ? show.window->cue_scale : 1.0;
  out.settings = v0_8_3::ShowFileSettings{scale, scale};
  if (show.window) out.window = convert_window(std::move(*show.window));
  return out;
}

}  // namespace wrenfold::migrations
