// setVisibility and setDisplaySettingsForUser: one user's view settings and layouts.
// The view readers drop a "Collaboration" window state that earlier builds stored
// (common/window_labels/stored_window_states.hpp), so a user whose stored view still holds one
// takes new settings; a payload that brings one is refused as it was, with the window type
// reader's text: shows no longer keep the collaboration window's place.
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/record_checks.hpp"
#include "common/transforms/show_commands.hpp"
#include "common/transforms/show_state_ui.hpp"
#include "common/window_labels/stored_window_states.hpp"

namespace wrenfold::transforms::show_commands {

using boost::json::object;
using boost::json::value;

namespace {

// The username is an owned copy, while payload points into the argument list and is valid only as
// long as that list. After a successful user_and_payload it is not null.
struct UserArguments {
  std::string username;
  const object* payload;
};

// Checks the username before the payload, which settles the text when both are wrong: [null, 3]
// reports the username. An absent argument gives the same text as one of the wrong type, and an
// empty username passes.
base::Result<UserArguments, std::string> user_and_payload(const Arguments& args) {
  const auto* username = argument_at(args, 0);
  if (username == nullptr || !username->is_string()) return fail("username must be a string");
  const auto* payload = argument_at(args, 1);
  if (payload == nullptr || !payload->is_object()) return fail("OSC set payload must be a JSON object");
  return UserArguments{std::string(username->get_string()), &payload->get_object()};
}

// Fills in default view settings only when the member is absent; a stored value of another type,
// such as "x", is refused and not overwritten. The pointer leads into user, so adding a member to
// user can invalidate it.
base::Result<object*, std::string> view_settings_of(object& user) {
  if (!user.contains("viewSettings")) user["viewSettings"] = records::default_view_settings_value();
  auto& view = user["viewSettings"];
  if (!view.is_object()) return fail("viewSettings must be an object");
  return &view.get_object();
}

// Looks at the payload alone. The helper returns a value only when it had an earlier state to take
// out, so has_value answers the question and the stripped copy is dropped.
bool holds_collaboration_window_state(const object& payload) {
  const auto* states = payload.if_contains("documentWindowStates");
  return states != nullptr && without_earlier_collaboration_state(*states).has_value();
}

}  // namespace

// The payload is checked in full before the state is touched. After that, missing viewSettings and
// cueCategoryVisibility are created on the way down, and the category's entry is added or
// overwritten. The category id only has to be a string; it is not looked up among the show's
// categories.
Status set_visibility(value& state, const Arguments& args) {
  WF_TRY(auto call, user_and_payload(args));
  const auto* category_id = call.payload->if_contains("categoryId");
  if (category_id == nullptr || !category_id->is_string()) return fail("categoryId is required");
  const auto* visibility = call.payload->if_contains("visibility");
  if (visibility == nullptr) return fail("visibility is required");
  if (auto verdict = records::read_cue_category_visibility(*visibility); !verdict) {
    return fail("visibility is invalid: " + verdict.error());
  }
  WF_TRY(auto* user, show_state_ui::ui_user_settings(state, call.username));
  WF_TRY(auto* view, view_settings_of(*user));
  if (!view->contains("cueCategoryVisibility")) (*view)["cueCategoryVisibility"] = object();
  auto& map = (*view)["cueCategoryVisibility"];
  if (!map.is_object()) return fail("cueCategoryVisibility must be an object");
  map.get_object()[category_id->get_string()] = *visibility;
  return {};
}

// Merges the payload one level deep: a member given replaces the stored one whole. With
// Collaboration and Pdf stored, a documentWindowStates holding only Widgets leaves only Widgets.
Status set_display_settings_for_user(value& state, const Arguments& args) {
  WF_TRY(auto call, user_and_payload(args));
  WF_TRY(auto* user, show_state_ui::ui_user_settings(state, call.username));
  WF_TRY(auto* view, view_settings_of(*user));
  // The two layouts are stored beside viewSettings in the user's record, so they are held back
  // here and written by the loop at the end.
  for (const auto& member : *call.payload) {
    if (member.key() != "performanceLayout" && member.key() != "widgetsWindowLayout") (*view)[member.key()] = member.value();
  }
  // Reads the merged view, not just the payload, so a bad member stored earlier also refuses new
  // settings. The edits are already made by now; a failure relies on the caller dropping this
  // state.
  if (auto verdict = records::read_view_settings(value(*view)); !verdict) {
    return fail("view settings are invalid: " + verdict.error());
  }
  // Must look at the payload and not at the merged view, or a user with a stored Collaboration
  // state could not change any setting. Asking the reader about the name itself yields its own
  // refusal text, which requires that the reader goes on refusing that name.
  if (holds_collaboration_window_state(*call.payload)) {
    return fail("view settings are invalid: " +
                records::read_document_window_type(value(kEarlierCollaborationWindowType)).error());
  }
  // An absent layout leaves the stored one alone, but null counts as given and goes to the reader.
  // Writing a layout may add a member to user and so invalidate view, which is not used from here
  // on.
  for (const char* key : {"performanceLayout", "widgetsWindowLayout"}) {
    const auto* layout = call.payload->if_contains(key);
    if (layout == nullptr) continue;
    if (auto verdict = records::read_performance_layout(*layout); !verdict) {
      return fail(std::string(key) + " is invalid: " + verdict.error());
    }
    (*user)[key] = *layout;
  }
  return {};
}

}  // namespace wrenfold::transforms::show_commands
