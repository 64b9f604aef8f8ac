// The cue category, timer, network destination, warning and global settings commands.
#include <array>
#include <functional>
#include <span>

#include "common/transforms/argument_readers.hpp"
#include "common/transforms/item_collections.hpp"
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/record_checks.hpp"
#include "common/transforms/show_commands.hpp"
#include "common/transforms/uuid_fields.hpp"

namespace wrenfold::transforms::show_commands {

using boost::json::array;
using boost::json::object;
using boost::json::value;

namespace {

// These three lists reach require_add_fields through the Collection entries below, so they bind
// the add commands and not the set commands.
constexpr std::array<std::string_view, 5> kAddTimerFields = {"name", "color", "direction", "startingAt",
                                                             "allowNegative"};
constexpr std::array<std::string_view, 5> kAddCategoryFields = {"fullName", "shortHand", "color", "settings",
                                                                "defaultCueExtensions"};
constexpr std::array<std::string_view, 3> kAddDestinationFields = {"name", "ipAddress", "port"};

// One id-keyed list of the show: where it lives, its label and its record reader.
struct Collection {
  std::string_view key;       // the member of the state, or of its `settings`
  bool in_settings;
  std::string_view kind;
  RecordCheck check;
  // A view that owns nothing; it points at the constant arrays above, which live as long as the
  // program.
  std::span<const std::string_view> add_fields;
  bool drops_runtime;         // timer payloads may carry a runtime that is never stored
};

// Each entry supplies what set_item and add_item need for one kind, so a rule changed there
// applies to categories, timers and destinations alike.
const Collection kCategories{"cueCategories", false, "Cue category", records::read_cue_category, kAddCategoryFields,
                             false};
const Collection kTimers{"timers", true, "Timer", records::read_timer_definition, kAddTimerFields, true};
const Collection kDestinations{"networkDestinations", true, "Network destination", records::read_network_destination,
                               kAddDestinationFields, false};

// The pointer leads into the state, so writing through it edits the show directly. A missing
// settings object is an error and is not created.
base::Result<object*, std::string> settings_object(value& state) {
  auto* settings = helpers::obj_get_mut(state, "settings");
  if (settings == nullptr || !settings->is_object()) return fail("settings must be an object");
  return &settings->get_object();
}

// Cue categories sit directly in the state, timers and destinations inside settings. A list that
// is missing or not an array gives an error such as "timers must be an array".
base::Result<array*, std::string> collection_items(value& state, const Collection& c) {
  if (!c.in_settings) return state_array_field(state, c.key);
  WF_TRY(auto* settings, settings_object(state));
  auto* items = settings->if_contains(c.key);
  if (items == nullptr || !items->is_array()) return fail(std::string(c.key) + " must be an array");
  return &items->get_array();
}

object payload_to_store(const object& payload, const Collection& c) {
  object stored = payload;
  if (c.drops_runtime) stored.erase("runtime");
  return stored;
}

// The id comes from the payload as given, while the write uses the copy without the runtime. The
// record is checked after the write, so a failure here can leave the state changed.
Status set_item(value& state, const Arguments& args, const Collection& c) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  const object stored = payload_to_store(*payload, c);
  WF_TRY(auto id, read_required_id(*payload));
  WF_TRY(auto* items, collection_items(state, c));
  WF_TRY_VOID(update_item_by_id(*items, stored, id, c.kind));
  return check_item_after_write(*items, id, c.kind, c.check);
}

// Required fields are checked on the original payload before the list is looked up, so an
// incomplete payload fails without touching the state. The id returned by the insertion then
// selects the record to check.
Status add_item(value& state, const Arguments& args, const Collection& c) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  WF_TRY_VOID(require_add_fields(*payload, c.add_fields));
  object stored = payload_to_store(*payload, c);
  WF_TRY(auto given_id, read_optional_id(*payload));
  WF_TRY(auto* items, collection_items(state, c));
  WF_TRY(auto id, insert_item_with_id(*items, std::move(stored), std::move(given_id), c.kind));
  return check_item_after_write(*items, id, c.kind, c.check);
}

// Applies `edit` to every cue's `cueExtensions` array.
template <class Edit>
void for_each_cue_extension_list(value& state, Edit edit) {
  auto* cues = helpers::obj_get_mut(state, "cues");
  // A show without a cue array has nothing to clean up, so this is no error, unlike a missing list
  // in collection_items.
  if (cues == nullptr || !cues->is_array()) return;
  for (auto& cue : cues->get_array()) {
    auto* extensions = helpers::obj_get_mut(cue, "cueExtensions");
    if (extensions != nullptr && extensions->is_array()) edit(extensions->get_array());
  }
}

// The member path a.b of a value when it is a string equal to id.
bool nested_string_is(const value& v, std::string_view outer, std::string_view inner, std::string_view id) {
  // Stops at the first missing step. A true result also proves that v and its outer member are
  // objects, which delete_network_destination relies on.
  const auto* first = helpers::obj_get(v, outer);
  const auto* second = first ? helpers::obj_get(*first, inner) : nullptr;
  return second && second->is_string() && second->get_string() == id;
}

void remove_timer_stopwatch_widgets(value& state, std::string_view timer_id) {
  auto* users = helpers::obj_get_mut(state, "userSettingsByUsername");
  if (users == nullptr || !users->is_object()) return;
  for (auto& user : users->get_object()) {
    // A user may have widgets in both layouts, and a layout without a widgets array is passed over
    // without ending the loop.
    for (const char* layout_key : {"performanceLayout", "widgetsWindowLayout"}) {
      auto* layout = helpers::obj_get_mut(user.value(), layout_key);
      auto* widgets = layout ? helpers::obj_get_mut(*layout, "widgets") : nullptr;
      if (widgets == nullptr || !widgets->is_array()) continue;
      remove_stopwatch_widgets_of_timer(widgets->get_array(), timer_id);
    }
  }
}

// Visibility is kept per user under the category's id, so each user's map has to be visited or the
// entry would outlive the category.
void remove_category_visibility(value& state, std::string_view category_id) {
  auto* users = helpers::obj_get_mut(state, "userSettingsByUsername");
  if (users == nullptr || !users->is_object()) return;
  for (auto& user : users->get_object()) {
    auto* view = helpers::obj_get_mut(user.value(), "viewSettings");
    auto* visibility = view ? helpers::obj_get_mut(*view, "cueCategoryVisibility") : nullptr;
    if (visibility != nullptr) helpers::obj_remove(*visibility, category_id);
  }
}

}  // namespace

Status set_cue_category(value& state, const Arguments& args) { return set_item(state, args, kCategories); }
Status add_cue_category(value& state, const Arguments& args) { return add_item(state, args, kCategories); }
Status set_timer(value& state, const Arguments& args) { return set_item(state, args, kTimers); }
Status add_timer(value& state, const Arguments& args) { return add_item(state, args, kTimers); }
Status set_network_destination(value& state, const Arguments& args) { return set_item(state, args, kDestinations); }
Status add_network_destination(value& state, const Arguments& args) { return add_item(state, args, kDestinations); }

// Deletes the cues of the category along with it. That goes through delete_cues_by_ids, so cues
// elsewhere that pointed at a deleted one lose their destination too.
Status delete_cue_category(value& state, const Arguments& args) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  WF_TRY(auto id, read_required_id(*payload));
  if (const auto* cues = helpers::obj_get(state, "cues"); cues && cues->is_array()) {
    // The ids are gathered into a list of their own before the deletion starts to change the cue
    // array.
    delete_cues_by_ids(state, cue_ids_in_category(cues->get_array(), id));
  }
  // Fails after the cues have already gone if the category list is not an array, so the state must
  // be dropped on error.
  WF_TRY(auto* categories, state_array_field(state, "cueCategories"));
  remove_items_with_id(*categories, id);
  remove_category_visibility(state, id);
  return {};
}

Status delete_timer(value& state, const Arguments& args) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  WF_TRY(auto id, read_required_id(*payload));
  // Deleting the default timer counts as success and changes nothing, neither its definition nor
  // the rows and widgets that refer to it.
  if (id == kDefaultTimerId) return {};
  WF_TRY(auto* timers, collection_items(state, kTimers));
  remove_items_with_id(*timers, id);
  // The references are cleaned even when no timer had this id, since the removal above does not
  // report whether it found one.
  for_each_cue_extension_list(state, [&](array& extensions) { remove_timer_rows_of_timer(extensions, id); });
  remove_timer_stopwatch_widgets(state, id);
  return {};
}

// The cue extensions that send to the destination stay in place, but their networkDestinationId
// becomes null; delete_timer, by contrast, removes the rows that refer to its timer.
Status delete_network_destination(value& state, const Arguments& args) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  WF_TRY(auto id, read_required_id(*payload));
  WF_TRY(auto* destinations, collection_items(state, kDestinations));
  remove_items_with_id(*destinations, id);
  for_each_cue_extension_list(state, [&](array& extensions) {
    for (auto& entry : extensions) {
      if (nested_string_is(entry, "osc", "networkDestinationId", id)) {
        // Both get_object calls hold because nested_string_is has just walked the same path.
        entry.get_object()["osc"].get_object()["networkDestinationId"] = nullptr;
      }
    }
  });
  return {};
}

Status set_warnings(value& state, const Arguments& args) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  WF_TRY(auto* settings, settings_object(state));
  const auto* types = payload->if_contains("disabledWarningTypes");
  // Without this member the command succeeds unchanged, provided settings is an object. Other
  // members of the payload are ignored.
  if (types == nullptr) return {};
  // The list is checked before it is stored, so a bad one leaves the old list in place.
  if (auto verdict = records::read_warning_types(*types); !verdict) {
    return fail("disabledWarningTypes is invalid: " + verdict.error());
  }
  (*settings)["disabledWarningTypes"] = *types;
  return {};
}

Status set_global_settings(value& state, const Arguments& args) {
  WF_TRY(const auto* payload, payload_object_arg(args));
  WF_TRY(auto* settings, settings_object(state));
  // Merges at the top level only: a nested object or array in the payload replaces the old one
  // whole, while members the payload does not name stay.
  for (const auto& member : *payload) (*settings)[member.key()] = member.value();
  // Reads the merged settings as a whole, so the command can also fail on a member the payload did
  // not touch. The merge is already written by then.
  if (auto verdict = records::read_show_file_settings(*settings); !verdict) {
    return fail("settings are invalid: " + verdict.error());
  }
  return {};
}

}  // namespace wrenfold::transforms::show_commands
