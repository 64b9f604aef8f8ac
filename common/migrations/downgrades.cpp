/*
 * Takes a show down one generation per function. Each passes `convert_show` a converter for the
 * cues, the users and the show settings, in that order, with `Unchanged` for a part whose form is
 * the same on both sides. What the older form cannot hold is gone from the result, so a caller
 * that needs it must keep it before the call.
 */
#include "common/migrations/downgrades.hpp"

#include "common/migrations/show_conversion.hpp"

namespace wrenfold::migrations {

using namespace legacy;

v0_12_2::ShowFile downgrade_v0_12_4_to_v0_12_2(v0_12_4::ShowFile show) {
  auto convert_user = [](v0_12_4::UserSettings user) {
    v0_12_2::UserSettings out;
    out.view_settings = std::move(user.view_settings);
    out.performance_layout = std::move(user.performance_layout);
    out.widgets_window_layout = std::move(user.widgets_window_layout);
    const auto print = user.pdf_export_settings.print_with_cues;
    // `landscapePages` has no counterpart in the older enumeration, so it is replaced before the
    // cast could turn it into a value without a name. The rest are cast by number, which relies on
    // both enumerations numbering their shared options alike.
    out.pdf_export_settings.print_with_cues = print == v0_12_4::PrintCueOptions::landscapePages
                                                  ? v0_12_0::PrintCueOptions::seperatePageOdd
                                                  : static_cast<v0_12_0::PrintCueOptions>(print);
    out.pdf_export_settings.include_only_visible_cues = user.pdf_export_settings.include_only_visible_cues;
    out.pdf_export_settings.generate_title_page = user.pdf_export_settings.generate_title_page;
    out.csv_export_settings = std::move(user.csv_export_settings);
    out.disable_horizontal_snapping = user.disable_horizontal_snapping;
    out.disable_vertical_snapping = user.disable_vertical_snapping;
    out.performance_cue_follow_mode = user.performance_cue_follow_mode;
    out.performance_cue_jump_position = user.performance_cue_jump_position;
    return out;
  };
  return convert_show<v0_12_2::ShowFile>(std::move(show), Unchanged{}, convert_user, Unchanged{});
}

v0_12_1::ShowFile downgrade_v0_12_2_to_v0_12_1(v0_12_2::ShowFile show) {
  auto convert_user = [](v0_12_2::UserSettings user) {
    v0_12_1::UserSettings out;
    auto& view = user.view_settings;
    out.current_window = view.current_window;
    out.zoom_level = view.zoom_level;
    out.table_view_options.zoom_level = view.table_view_options.zoom_level;
    out.performance_layout = std::move(user.performance_layout);
    out.widgets_window_layout = std::move(user.widgets_window_layout);
    // Only the Widgets window's geometry has a place in the older form. A user without that entry
    // skips the assignment, so no geometry of zero size is made up.
    if (auto found = view.document_window_states.find(v0_12_2::DocumentWindowType::Widgets);
        found != view.document_window_states.end()) {
      const auto& state = found->second;
      out.widgets_window_state = v0_9_6::WidgetsWindowState{state.x, state.y, state.width, state.height};
    }
    out.cue_category_visibility = std::move(view.cue_category_visibility);
    out.show_view_mode = view.show_view_mode;
    out.pdf_export_settings = user.pdf_export_settings;
    out.csv_export_settings = std::move(user.csv_export_settings);
    return out;
  };
  auto convert_settings = [](v0_12_2::ShowFileSettings settings) {
    auto out = move_shared_settings<v0_12_1::ShowFileSettings>(settings);
    // Users may each have a different mode, and the older form holds one for the whole show, so a
    // fixed value stands for them all.
    out.performance_cue_follow_mode = v0_9_4::PerformanceCueFollowMode::alwaysFollow;
    return out;
  };
  return convert_show<v0_12_1::ShowFile>(std::move(show), Unchanged{}, convert_user, convert_settings);
}

v0_12_0::ShowFile downgrade_v0_12_1_to_v0_12_0(v0_12_1::ShowFile show) {
  auto convert_user = [](v0_12_1::UserSettings user) {
    v0_12_0::UserSettings out;
    out.pdf_export_settings = user.pdf_export_settings;
    const auto& csv = user.csv_export_settings;
    // Only the settings of the format in use survive. With `etcEos` the columns become the full
    // list and the visibility option comes from `etc_eos`, while the column selection under
    // `standard_table` is lost.
    if (csv.format == v0_12_1::CsvExportFormat::etcEos)
      out.csv_export_settings = {v0_12_0::all_csv_columns(), csv.etc_eos.visibility_option};
    else
      out.csv_export_settings = {csv.standard_table.selected_columns, csv.standard_table.visibility_option};
    // The casts limit the move to the V0_11_0 base part, so the export settings assigned above
    // stay as they are.
    static_cast<v0_11_0::UserSettings&>(out) = static_cast<v0_11_0::UserSettings&&>(user);
    return out;
  };
  auto convert_settings = [](v0_12_1::ShowFileSettings settings) {
    auto out = move_shared_settings<v0_10_2::ShowFileSettings>(settings);
    out.performance_cue_follow_mode = settings.performance_cue_follow_mode;
    return out;
  };
  return convert_show<v0_12_0::ShowFile>(std::move(show), Unchanged{}, convert_user, convert_settings);
}

v0_11_0::ShowFile downgrade_v0_12_0_to_v0_11_0(v0_12_0::ShowFile show) {
  auto convert_cue = [](v0_12_0::CueState cue) {
    v0_11_0::CueState out;
    move_shared_cue_members(cue, out);
    if (cue.cue_destination) {
      // A destination naming a cue fails this test and leaves both page points unset, just like a
      // cue without a destination.
      if (const auto* page = std::get_if<v0_12_0::PagePositionDestination>(&cue.cue_destination->value)) {
        out.page_position = page->page_position;
        out.page_position2 = page->highlight_position;
      }
    }
    out.cue_extensions = std::move(cue.cue_extensions);
    return out;
  };
  // Building the base type from the derived user cuts off the export settings and keeps the rest.
  auto convert_user = [](v0_12_0::UserSettings user) { return v0_11_0::UserSettings(std::move(user)); };
  return convert_show<v0_11_0::ShowFile>(std::move(show), convert_cue, convert_user, Unchanged{});
}

}  // namespace wrenfold::migrations
