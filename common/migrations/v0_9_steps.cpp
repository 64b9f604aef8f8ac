/*
 * Carries a show record from V0_9_2 to V0_10_0, one generation per function, so that the output
 * type of each step is the input type of the next. A step takes the show by value and moves its
 * strings and lists into the new record. Parts whose type is unchanged are moved whole, while a
 * changed struct is filled member by member, so a member that is not named keeps the new record's
 * default. Cues go through move_cue_members with a converter for their extension maps, and widget
 * layouts through convert_layout when their kinds change type.
 */
#include "common/migrations/convert.hpp"
#include "common/migrations/cue_extension_maps.hpp"
#include "common/migrations/early_steps.hpp"

namespace wrenfold::migrations {

using namespace legacy;

namespace {

// The network destination every show has from V0_9_6 on; older OSC extensions refer to it.
constexpr std::int32_t kDefaultDestinationId = 1;

// --- V0_9_2 to V0_9_3 ---

v0_9_3::WidgetType convert_kind(v0_7_1::WidgetType kind) {
  using K = v0_7_1::WidgetType;
  // There is no default label, so a compiler that checks switches over enumerations can point out
  // a kind added without a case.
  switch (kind) {
    case K::goButton: return {v0_9_3::GoButton{}};
    case K::backButton: return {v0_9_3::BackButton{}};
    case K::goButtonPair: return {v0_9_3::GoButtonPair{}};
    // The old kind is a bare enumerator and names no timer. The identifier given here has to be
    // the one migrate_v0_9_2_to_v0_9_3 puts in the settings, or the stopwatch would refer to no
    // timer.
    case K::stopwatch: return {v0_9_3::StopwatchData{kDefaultTimerId}};
    case K::nextPageButton: return {v0_9_3::NextPageButton{}};
    case K::previousPageButton: return {v0_9_3::PreviousPageButton{}};
    case K::pageButtonPair: return {v0_9_3::PageButtonPair{}};
  }
  return {v0_9_3::GoButton{}};  // not reached: every kind is named above
}

// A layout whose widgets keep everything but their kind, which `convert` maps.
template <class ToLayout, class FromLayout, class Convert>
ToLayout convert_layout(FromLayout layout, Convert&& convert) {
  using ToWidget = typename decltype(ToLayout::widgets)::value_type;
  ToLayout out;
  out.widgets = convert_list<ToWidget>(std::move(layout.widgets), [&](auto widget) {
    // Filled by position: identifier, kind, place, size. Only the kind is moved out of the old
    // widget, so the other three are still intact when they are read.
    return ToWidget{widget.id, convert(std::move(widget.widget_type)), widget.position, widget.size};
  });
  return out;
}

// For steps in which each widget keeps its kind and only the type that holds the kind changes.
// That type is read from the target layout, so the same template serves V0_9_5 and V0_10_0.
template <class ToLayout, class FromLayout>
ToLayout widen_layout(FromLayout layout) {
  using ToWidget = typename decltype(ToLayout::widgets)::value_type;
  return convert_layout<ToLayout>(std::move(layout),
                                  [](auto kind) { return widen_kind<decltype(ToWidget::widget_type)>(std::move(kind)); });
}

// --- V0_9_5 to V0_9_6 ---

std::map<std::string, v0_9_6::CueExtensionData> convert_extensions_v0_9_6(
    std::map<std::string, v0_9_4::CueExtensionData> extensions) {
  // The send string is kept and the destination is new. It must stay the identifier of the single
  // entry migrate_v0_9_5_to_v0_9_6 writes to network_destinations.
  return convert_extension_map<v0_9_6::CueExtensionData>(std::move(extensions), [](v0_7_1::OscExtensionData osc) {
    return v0_9_6::OscExtensionData{std::move(osc.send_string), kDefaultDestinationId};
  });
}

// Empties `cue` into `out`, so the caller passes a cue it no longer needs. The target comes first
// here but second in move_shared_cue_members; page position and extensions are handled apart from
// the shared members.
template <class ToCue, class FromCue, class Convert>
void move_cue_members(ToCue& out, FromCue& cue, Convert&& convert_extensions) {
  move_shared_cue_members(cue, out);
  out.page_position = cue.page_position;
  out.cue_extensions = convert_extensions(std::move(cue.cue_extensions));
}

// The cues of V0_8_3 to V0_9_5 (one shape, whose extensions change) with `convert_extensions`
// applied to every cue's extension map.
template <class ToCue, class FromCue, class Convert>
std::vector<ToCue> convert_cues(std::vector<FromCue> cues, Convert&& convert_extensions) {
  // The converter runs once per cue, so it is handed on as a plain reference and not forwarded;
  // forwarding could let the first cue use it up.
  return convert_list<ToCue>(std::move(cues), [&](FromCue cue) {
    ToCue out;
    move_cue_members(out, cue, convert_extensions);
    return out;
  });
}

}  // namespace

v0_9_3::ShowFile migrate_v0_9_2_to_v0_9_3(v0_9_2::ShowFile show) {
  v0_9_3::ShowFile out;
  // The extension converter belongs to this one step; the next step uses the same convert_cues
  // with its own converter.
  out.cues = convert_cues<v0_9_3::CueState>(std::move(show.cues), migrate_cue_extension_map_v0_9_2_to_v0_9_3);
  out.cue_categories = std::move(show.cue_categories);
  auto& user = show.user_settings;
  out.user_settings.current_window = user.current_window;
  out.user_settings.zoom_level = user.zoom_level;
  out.user_settings.table_view_options = user.table_view_options;
  out.user_settings.performance_layout =
      convert_layout<v0_9_3::PerformanceLayout>(std::move(user.performance_layout), convert_kind);
  auto& settings = show.settings;
  out.settings.cue_scale = settings.cue_scale;
  out.settings.cue_destination_scale = settings.cue_destination_scale;
  out.settings.independant_numbers_for_cue_categories = settings.independant_numbers_for_cue_categories;
  out.settings.scroll_on_go_next_cue = settings.scroll_on_go_next_cue;
  out.settings.destination_ip_address = std::move(settings.destination_ip_address);
  out.settings.destination_port = settings.destination_port;
  // The timer every converted stopwatch points to. It is added whether or not the layout has a
  // stopwatch.
  out.settings.timers = {v0_9_3::TimerDefinition{kDefaultTimerId, "Show", "#7033FF"}};
  return out;
}

v0_9_4::ShowFile migrate_v0_9_3_to_v0_9_4(v0_9_3::ShowFile show) {
  v0_9_4::ShowFile out;
  out.cues = convert_cues<v0_9_4::CueState>(std::move(show.cues), migrate_cue_extension_map_v0_9_3_to_v0_9_4);
  out.cue_categories = std::move(show.cue_categories);
  out.user_settings = std::move(show.user_settings);
  auto& settings = show.settings;
  out.settings.cue_scale = settings.cue_scale;
  out.settings.cue_destination_scale = settings.cue_destination_scale;
  out.settings.independant_numbers_for_cue_categories = settings.independant_numbers_for_cue_categories;
  out.settings.performance_cue_follow_mode = settings.scroll_on_go_next_cue
                                                 ? v0_9_4::PerformanceCueFollowMode::alwaysFollow
                                                 : v0_9_4::PerformanceCueFollowMode::manualScrolling;
  out.settings.destination_ip_address = std::move(settings.destination_ip_address);
  out.settings.destination_port = settings.destination_port;
  // Identifier, name and colour stay, and the last three values are the same for each timer. The
  // "Show" timer made by the step before leaves here still named "Show", with countUp, 0 and false
  // added.
  out.settings.timers = convert_list<v0_9_4::TimerDefinition>(std::move(settings.timers), [](auto timer) {
    return v0_9_4::TimerDefinition{timer.id, std::move(timer.name), std::move(timer.color),
                                   v0_9_4::TimerDirection::countUp, 0, false};
  });
  return out;
}

// Cues, categories and settings have the same type on both sides and move whole. Only the
// performance layout changes type, which is why the user settings are taken apart.
v0_9_5::ShowFile migrate_v0_9_4_to_v0_9_5(v0_9_4::ShowFile show) {
  v0_9_5::ShowFile out;
  out.cues = std::move(show.cues);
  out.cue_categories = std::move(show.cue_categories);
  auto& user = show.user_settings;
  out.user_settings.current_window = user.current_window;
  out.user_settings.zoom_level = user.zoom_level;
  out.user_settings.table_view_options = user.table_view_options;
  out.user_settings.performance_layout = widen_layout<v0_9_5::PerformanceLayout>(std::move(user.performance_layout));
  out.settings = std::move(show.settings);
  return out;
}

v0_9_6::ShowFile migrate_v0_9_5_to_v0_9_6(v0_9_5::ShowFile show) {
  v0_9_6::ShowFile out;
  out.cues = convert_list<v0_9_6::CueState>(std::move(show.cues), [](v0_9_4::CueState cue) {
    v0_9_6::CueState converted;
    move_cue_members(converted, cue, convert_extensions_v0_9_6);
    return converted;
  });
  out.cue_categories = std::move(show.cue_categories);
  auto& user = show.user_settings;
  // The widgets window's layout and state, which the next step reads, have no source in V0_9_5 and
  // keep their V0_9_6 defaults.
  out.user_settings.current_window = user.current_window;
  out.user_settings.zoom_level = user.zoom_level;
  out.user_settings.table_view_options = user.table_view_options;
  out.user_settings.performance_layout = std::move(user.performance_layout);
  auto& settings = show.settings;
  out.settings.cue_scale = settings.cue_scale;
  out.settings.cue_destination_scale = settings.cue_destination_scale;
  out.settings.independant_numbers_for_cue_categories = settings.independant_numbers_for_cue_categories;
  out.settings.performance_cue_follow_mode = settings.performance_cue_follow_mode;
  // The single address and port become a list of one destination, under the identifier that the
  // converted OSC extensions carry.
  out.settings.network_destinations = {v0_9_6::NetworkDestination{
      kDefaultDestinationId, "Device 1", std::move(settings.destination_ip_address), settings.destination_port}};
  out.settings.timers = std::move(settings.timers);
  return out;
}

v0_10_0::ShowFile migrate_v0_9_6_to_v0_10_0(v0_9_6::ShowFile show) {
  v0_10_0::ShowFile out;
  out.cues = std::move(show.cues);
  v0_10_0::UserSettings user;
  // Has to run before the categories are moved away below, or the loop would find an emptied list.
  // Visibility passes from the category to the user: with categories 1 and 3 visible and 2 not,
  // the user gets the identifiers 1 and 3, and the new categories carry no flag.
  for (const auto& category : show.cue_categories)
    if (category.visible) user.visible_cue_category_ids.push_back(category.id);
  out.cue_categories = convert_list<v0_10_0::CueCategory>(std::move(show.cue_categories), [](auto category) {
    return v0_10_0::CueCategory{category.id, std::move(category.full_name), std::move(category.short_hand),
                                std::move(category.color), category.settings,
                                std::move(category.default_cue_extensions)};
  });
  auto& old = show.user_settings;
  user.current_window = old.current_window;
  user.zoom_level = old.zoom_level;
  user.table_view_options = old.table_view_options;
  user.performance_layout = widen_layout<v0_10_0::PerformanceLayout>(std::move(old.performance_layout));
  user.widgets_window_layout = widen_layout<v0_10_0::PerformanceLayout>(std::move(old.widgets_window_layout));
  user.widgets_window_state = old.widgets_window_state;
  // Nothing in the old record tells the view mode, so every migrated show starts in edit mode.
  user.show_view_mode = v0_10_0::ShowViewMode::editMode;
  // The show's one set of user settings becomes the entry of the default user name. `user` is
  // moved here, so it must be complete by this line.
  out.user_settings_by_username.emplace(v0_10_0::kDefaultUsername, std::move(user));
  out.settings = std::move(show.settings);
  return out;
}

}  // namespace wrenfold::migrations
