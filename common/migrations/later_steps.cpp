/*
 * Ends the migration chain. V0_12_2 becomes V0_12_4 as typed records, member by member. The last
 * step then leaves the typed records for JSON, rewrites the identifiers there and reads the result
 * back as the current show, which is where an error can arise.
 */
#include "common/migrations/later_steps.hpp"

#include "common/id_migration/id_migration.hpp"

namespace wrenfold::migrations {

namespace json = boost::json;
using namespace legacy;

namespace {

template <class To, class From>
std::map<std::string, To> convert_users(std::map<std::string, From> users) {
  std::map<std::string, To> out;
  for (auto& [name, user] : users) {
    // Members are carried over by name, one at a time; one left out of this list would silently
    // keep its default.
    To converted;
    converted.view_settings = std::move(user.view_settings);
    converted.performance_layout = std::move(user.performance_layout);
    converted.widgets_window_layout = std::move(user.widgets_window_layout);
    // Cast by number, which relies on V0_12_4 keeping the numbers of the older options; `decltype`
    // takes the target enumeration from `To`.
    converted.pdf_export_settings.print_with_cues =
        static_cast<decltype(converted.pdf_export_settings.print_with_cues)>(user.pdf_export_settings.print_with_cues);
    converted.pdf_export_settings.include_only_visible_cues = user.pdf_export_settings.include_only_visible_cues;
    converted.pdf_export_settings.generate_title_page = user.pdf_export_settings.generate_title_page;
    converted.csv_export_settings = std::move(user.csv_export_settings);
    converted.disable_horizontal_snapping = user.disable_horizontal_snapping;
    converted.disable_vertical_snapping = user.disable_vertical_snapping;
    converted.performance_cue_follow_mode = user.performance_cue_follow_mode;
    converted.performance_cue_jump_position = user.performance_cue_jump_position;
    out.emplace(name, std::move(converted));
  }
  return out;
}

}  // namespace

v0_12_4::ShowFile migrate_v0_12_2_to_v0_12_4(v0_12_2::ShowFile show) {
  v0_12_4::ShowFile out;
  out.cues = std::move(show.cues);
  out.cue_categories = std::move(show.cue_categories);
  out.default_username = std::move(show.default_username);
  out.user_settings_by_username = convert_users<v0_12_4::UserSettings>(std::move(show.user_settings_by_username));
  out.settings = std::move(show.settings);
  return out;
}

CurrentShow migrate_v0_12_4_to_v0_13_0(v0_12_4::ShowFile show) {
  json::value value = write_value(show);
  // Works on `value` in place and has to come before the read, since the current records identify
  // cues by UUID, not by number.
  migrate_show_ids(value, default_uuid_source());
  auto current = deserialize_show_file_from_value(value);
  if (!current) return base::Err("migrated show file deserializes: " + current.error());
  return std::move(*current);
}

// A show already in the current form is wrapped as a success, so callers can treat it like an
// older one.
CurrentShow carry_forward(ShowFile show) { return show; }
CurrentShow carry_forward(v0_12_4::ShowFile show) { return migrate_v0_12_4_to_v0_13_0(std::move(show)); }
CurrentShow carry_forward(v0_12_2::ShowFile show) { return carry_forward(migrate_v0_12_2_to_v0_12_4(std::move(show))); }

}  // namespace wrenfold::migrations
