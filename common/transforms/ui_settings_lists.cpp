// Warning lists, timer definitions and network destinations as the interface edits them.
#include <algorithm>

#include "common/transforms/item_collections.hpp"
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/record_checks.hpp"
#include "common/transforms/show_state_ui.hpp"
#include "common/transforms/uuid_fields.hpp"

namespace wrenfold::transforms::show_state_ui {

using boost::json::array;
using boost::json::object;
using boost::json::value;

namespace {

// One settings list: its key, the names of its arguments, its label, reader and new item.
struct SettingsList {
  // The key of the array inside the state's "settings" object.
  std::string_view key;
  std::string_view payload_name;
  std::string_view id_name;
  // The label handed to check_record, as opposed to the argument names above, which appear in
  // argument errors.
  std::string_view kind;
  RecordCheck check;
  // Gets the finished id as well as the payload, because the default name contains it.
  object (*build)(const object& payload, const std::string& id);
};

using helpers::present_or;
using helpers::string_or;

// Picks out the members it knows, so others in the payload are dropped, and an id in the payload
// has no effect. Without a name, the timer is called "Timer " followed by its id.
object new_timer(const object& payload, const std::string& id) {
  object timer;
  timer["id"] = id;
  timer["name"] = string_or(payload, "name", "Timer " + id);
  timer["color"] = string_or(payload, "color", "#7033FF");
  timer["direction"] = present_or(payload, "direction", "countUp");
  timer["startingAt"] = present_or(payload, "startingAt", std::uint64_t{0});
  timer["allowNegative"] = present_or(payload, "allowNegative", false);
  return timer;
}

// Address and port start as null when the payload leaves them out, so the members are present in
// every new destination.
object new_destination(const object& payload, const std::string& id) {
  object destination;
  destination["id"] = id;
  destination["name"] = string_or(payload, "name", "Destination " + id);
  destination["ipAddress"] = present_or(payload, "ipAddress", nullptr);
  destination["port"] = present_or(payload, "port", nullptr);
  return destination;
}

const SettingsList kTimers{"timers", "timer", "timerId", "Timer", records::read_timer_definition, new_timer};
const SettingsList kDestinations{"networkDestinations", "destination", "destinationId", "Network destination",
                                 records::read_network_destination, new_destination};

// Shared by timers and destinations. The id is chosen against the current items and the finished
// record is checked before it is appended, so a rejected item never enters the list.
Status create_item(value& state, const Arguments& args, const SettingsList& list) {
  WF_TRY(const auto* payload, ui_object_arg(args, 0, list.payload_name));
  WF_TRY(auto* items, settings_array_member(state, list.key));
  const std::string id = new_unique_item_id(*items);
  object item = list.build(*payload, id);
  WF_TRY_VOID(check_record(item, id, list.kind, list.check));
  items->push_back(std::move(item));
  return {};
}

// Merges the given members over the stored item: those not named in the updates keep their values,
// and nested values are replaced whole. An unknown id counts as success and changes nothing.
Status update_item(value& state, const Arguments& args, const SettingsList& list) {
  WF_TRY(auto id, ui_uuid_arg(args, 0, list.id_name));
  WF_TRY(const auto* updates, ui_object_arg(args, 1, "updates"));
  WF_TRY(auto* items, settings_array_member(state, list.key));
  auto* item = find_item_by_id(*items, id);
  if (item == nullptr) return {};
  auto& object = item->get_object();
  for (const auto& member : *updates) {
    // The id is skipped so that an update cannot rename the item or give it the id of another.
    if (member.key() != "id") object[member.key()] = member.value();
  }
  // The check needs the merged item, so it runs after the writes. On failure the item is already
  // changed, and it is the caller who must discard the state, as the dispatcher does.
  return check_record(*item, id, list.kind, list.check);
}

Status move_item(value& state, const Arguments& args, const SettingsList& list) {
  WF_TRY(double from, ui_number_arg(args, 0, "fromIndex"));
  WF_TRY(double to, ui_number_arg(args, 1, "toIndex"));
  WF_TRY(auto* items, settings_array_member(state, list.key));
  move_list_item(*items, from, to);
  return {};
}

// Reads and checks in one step, so an unknown warning type is refused before any list is touched.
base::Result<value, std::string> warning_type_arg(const Arguments& args, std::size_t index) {
  WF_TRY(auto warning, ui_value_arg(args, index, "warningType"));
  WF_TRY_VOID(check_value(warning, records::read_warning_type, "warningType"));
  return warning;
}

// Adds the value when no element equals it, or removes every element equal to it.
void include_in_list(array& list, const value& v, bool include) {
  if (!include) {
    // Clears duplicates as well: removing a from [a, b, a] leaves [b]. The value must not be an
    // element of this same list, because std::remove moves elements while it still compares
    // against it.
    list.erase(std::remove(list.begin(), list.end(), v), list.end());
  } else if (std::find(list.begin(), list.end(), v) == list.end()) {
    list.push_back(v);
  }
}

// The arguments are checked before the cue is looked up, so a bad warning type fails even when the
// cue does not exist. An unknown cue is a success without change.
Status set_cue_warning_ignored(value& state, const Arguments& args, bool ignored) {
  WF_TRY(auto cue_id, ui_uuid_arg(args, 0, "cueId"));
  WF_TRY(auto warning, warning_type_arg(args, 1));
  WF_TRY(auto* cues, state_array_member(state, "cues"));
  auto* cue = find_item_by_id(*cues, cue_id);
  if (cue == nullptr) return {};
  // The list is created if the cue has none, so unignoring a warning can leave a new empty list
  // behind.
  include_in_list(ensure_array_member(cue->get_object(), "ignoredWarningTypes"), warning, ignored);
  return {};
}

}  // namespace

Status ignore_cue_warning(value& state, const Arguments& args) { return set_cue_warning_ignored(state, args, true); }
Status unignore_cue_warning(value& state, const Arguments& args) { return set_cue_warning_ignored(state, args, false); }

// Both arguments are read before the warning type is checked, so a missing flag is reported ahead
// of an unknown type. A state without a settings object is left alone and reported as success.
Status set_warning_type_disabled(value& state, const Arguments& args) {
  WF_TRY(auto warning, ui_value_arg(args, 0, "warningType"));
  WF_TRY(bool disabled, ui_bool_arg(args, 1, "disabled"));
  WF_TRY_VOID(check_value(warning, records::read_warning_type, "warningType"));
  auto* settings = helpers::obj_get_mut(state, "settings");
  if (settings == nullptr || !settings->is_object()) return {};
  include_in_list(ensure_array_member(settings->get_object(), "disabledWarningTypes"), warning, disabled);
  return {};
}

Status create_timer_definition(value& state, const Arguments& args) { return create_item(state, args, kTimers); }
Status update_timer_definition(value& state, const Arguments& args) { return update_item(state, args, kTimers); }
Status move_timer_definition(value& state, const Arguments& args) { return move_item(state, args, kTimers); }
Status create_network_destination(value& state, const Arguments& args) { return create_item(state, args, kDestinations); }
Status update_network_destination(value& state, const Arguments& args) { return update_item(state, args, kDestinations); }
Status move_network_destination(value& state, const Arguments& args) { return move_item(state, args, kDestinations); }

}  // namespace wrenfold::transforms::show_state_ui
