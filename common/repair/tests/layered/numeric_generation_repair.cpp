/*
 * Repairs a numbered show by passing it down one generation at a time and rebuilding it on the way
 * up. The V0_12_4 overload lowers to V0_12_2 and calls the overload for those records, which
 * lowers to V0_12_1 and hands over to the layers below. The type of the lowered copy picks the
 * next overload. Kept values are copied out before the descent and written back after the
 * migration, because the migrated show replaces the old one entirely.
 */
#include "common/repair/tests/layered/numeric_generation_repair.hpp"

#include <map>
#include <string>

#include "common/migrations/downgrades.hpp"
#include "common/migrations/later_steps.hpp"
#include "common/migrations/repair_v0_12_0.hpp"
#include "common/migrations/v0_12_1_to_v0_12_2.hpp"

namespace wrenfold::migrations {

namespace {

using namespace legacy;

// Puts back, on every user still in the show, what was kept under its name.
template <class Users, class Kept, class Restore>
void restore_by_user(Users& users, const std::map<std::string, Kept>& kept, Restore restore) {
  for (auto& [name, user] : users) {
    if (const auto found = kept.find(name); found != kept.end()) restore(user, found->second);
  }
}

// What a V0_12_2 user holds beyond V0_12_1.
struct V0_12_2UserExtras {
  v0_12_1::CsvExportSettings csv_export_settings;
  bool disable_horizontal_snapping = false;
  bool disable_vertical_snapping = false;
  v0_12_2::PerformanceCueFollowMode performance_cue_follow_mode{};
  double performance_cue_jump_position = 0;
  std::map<v0_12_2::DocumentWindowType, v0_12_2::DocumentWindowState> document_window_states;
  std::map<std::string, std::uint32_t> column_widths;
};

}  // namespace

void sanitize_references(v0_12_2::ShowFile& show) {
  std::map<std::string, V0_12_2UserExtras> kept;
  for (const auto& [name, user] : show.user_settings_by_username) {
    // Filled by position, so this list must follow the field order of the struct. The two snapping
    // flags are neighbours of the same type, and swapping them would still compile.
    kept.emplace(name, V0_12_2UserExtras{user.csv_export_settings, user.disable_horizontal_snapping,
                                         user.disable_vertical_snapping, user.performance_cue_follow_mode,
                                         user.performance_cue_jump_position, user.view_settings.document_window_states,
                                         user.view_settings.table_view_options.column_widths});
  }
  // Belongs to the show and not to a user, so it is held apart from the map and put back
  // separately.
  const auto disabled_warning_types = show.settings.disabled_warning_types;
  auto lower = downgrade_v0_12_2_to_v0_12_1(show);
  sanitize_references(lower);
  show = migrate_v0_12_1_to_v0_12_2(std::move(lower));
  show.settings.disabled_warning_types = disabled_warning_types;
  restore_by_user(show.user_settings_by_username, kept, [](v0_12_2::UserSettings& user, const V0_12_2UserExtras& own) {
    user.csv_export_settings = own.csv_export_settings;
    user.disable_horizontal_snapping = own.disable_horizontal_snapping;
    user.disable_vertical_snapping = own.disable_vertical_snapping;
    user.performance_cue_follow_mode = own.performance_cue_follow_mode;
    user.performance_cue_jump_position = own.performance_cue_jump_position;
    user.view_settings.document_window_states = own.document_window_states;
    // Replaces the widths only; the rest of the table view options stays as the round trip left
    // it.
    user.view_settings.table_view_options.column_widths = own.column_widths;
  });
}

void sanitize_references(v0_12_4::ShowFile& show) {
  std::map<std::string, v0_12_4::PrintCueOptions> print;
  for (const auto& [name, user] : show.user_settings_by_username) {
    print.emplace(name, user.pdf_export_settings.print_with_cues);
  }
  auto lower = downgrade_v0_12_4_to_v0_12_2(show);
  // The lowered copy is a V0_12_2 show, so this calls the overload above and does not recurse into
  // itself.
  sanitize_references(lower);
  show = migrate_v0_12_2_to_v0_12_4(std::move(lower));
  restore_by_user(show.user_settings_by_username, print, [](v0_12_4::UserSettings& user, v0_12_4::PrintCueOptions option) {
    user.pdf_export_settings.print_with_cues = option;
  });
}

}  // namespace wrenfold::migrations
