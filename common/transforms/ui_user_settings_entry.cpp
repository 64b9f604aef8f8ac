// The user's settings object that every per-user UI action writes.
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/record_checks.hpp"
#include "common/transforms/show_state_ui.hpp"

namespace wrenfold::transforms::show_state_ui {

using boost::json::object;
using boost::json::value;

// The pointer leads into the state, and adding another user to the map can invalidate it. The name
// is used exactly as given, without trimming.
base::Result<object*, std::string> ui_user_settings(value& state, std::string_view username) {
  auto* users = helpers::obj_get_mut(state, "userSettingsByUsername");
  if (users == nullptr || !users->is_object()) return fail("userSettingsByUsername must be an object");
  auto& map = users->get_object();
  // An unknown user starts from the default settings, while an existing entry that is no object is
  // refused below, not overwritten.
  if (!map.contains(username)) map[username] = records::default_user_settings_value();
  auto& entry = map[username];
  if (!entry.is_object()) return fail("user settings must be an object");
  return &entry.get_object();
}

}  // namespace wrenfold::transforms::show_state_ui
