/*
 * Regroups each user's members, nesting the view state and keeping layouts and export settings
 * beside it, and reduces the show settings to their shared members. Cues pass unchanged.
 * carry_forward hands the result on to the overload for V0_12_2.
 */
#include "common/migrations/v0_12_1_to_v0_12_2.hpp"

#include "common/migrations/show_conversion.hpp"

namespace wrenfold::migrations {

using namespace legacy;

v0_12_2::UserSettings migrate_user_v0_12_1_to_v0_12_2(v0_12_1::UserSettings user) {
  v0_12_2::UserSettings out;
  // A reference into `out`, so writing to `view` fills the result directly.
  auto& view = out.view_settings;
  view.current_window = user.current_window;
  view.zoom_level = user.zoom_level;
  view.table_view_options.zoom_level = user.table_view_options.zoom_level;
  // A user without a stored geometry gets no Widgets entry at all, rather than one with zero
  // sizes.
  if (const auto& state = user.widgets_window_state)
    view.document_window_states[v0_12_2::DocumentWindowType::Widgets] = {state->x, state->y, state->width,
                                                                        state->height, false};
  view.cue_category_visibility = std::move(user.cue_category_visibility);
  view.show_view_mode = user.show_view_mode;
  out.performance_layout = std::move(user.performance_layout);
  out.widgets_window_layout = std::move(user.widgets_window_layout);
  out.pdf_export_settings = user.pdf_export_settings;
  out.csv_export_settings = std::move(user.csv_export_settings);
  // The show's own mode is not available here, so every user gets the same start values. A show
  // set to "pageByPage" therefore ends with its users on "alwaysFollow".
  out.performance_cue_follow_mode = v0_9_4::PerformanceCueFollowMode::alwaysFollow;
  out.performance_cue_jump_position = 0.0;
  return out;
}

v0_12_2::ShowFile migrate_v0_12_1_to_v0_12_2(v0_12_1::ShowFile show) {
  auto convert_user = [](v0_12_1::UserSettings user) { return migrate_user_v0_12_1_to_v0_12_2(std::move(user)); };
  // Only the shared members are moved, which is how the show-wide follow mode and jump position
  // drop out.
  auto convert_settings = [](v0_12_1::ShowFileSettings settings) {
    return move_shared_settings<v0_12_2::ShowFileSettings>(settings);
  };
  return convert_show<v0_12_2::ShowFile>(std::move(show), Unchanged{}, convert_user, convert_settings);
}

CurrentShow carry_forward(v0_12_1::ShowFile show) { return carry_forward(migrate_v0_12_1_to_v0_12_2(std::move(show))); }

}  // namespace wrenfold::migrations
