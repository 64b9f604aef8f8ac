/*
 * Rewrites the users' category visibility in a migrated show from the `visible` switches of the
 * file it came from. The raw file and the migrated show are walked side by side: their category
 * lists are checked first, then one id-to-state map is built, then it is copied into the users
 * that need it. The checks on the category lists return before the first write, so a show that
 * fails them is left untouched. The lookup helpers pass null along, which lets lookups be chained
 * without a test at each step.
 */
#include "common/legacy/v0_10_0/category_visibility.hpp"

#include <string_view>

namespace wrenfold::legacy {

namespace json = boost::json;

namespace {

// Gives null for a null record, for a value that is not an object and for an absent key. The
// pointer leads into the record itself, so it must not outlive a change to that object.
const json::value* member_of(const json::value* record, std::string_view key) {
  const auto* object = record != nullptr ? record->if_object() : nullptr;
  return object != nullptr ? object->if_contains(key) : nullptr;
}

// A category stored as an array has no keys, so it counts as switched on.
bool switched_off(const json::value& category) {
  const json::value* visible = member_of(&category, "visible");
  return visible != nullptr && visible->is_bool() && !visible->get_bool();
}

// Whether the file keeps the user's own choice of visible categories.
bool keeps_own_visibility(const json::value* raw_users, std::string_view name) {
  const json::value* user = member_of(raw_users, name);
  return user != nullptr && user->is_object() && user->get_object().contains("cueCategoryVisibility");
}

}  // namespace

void fix_v0_10_category_visibility(json::value& show, const json::value& raw) {
  const json::value* raw_show = member_of(&raw, "showFile");
  const json::value* raw_categories = member_of(raw_show, "cueCategories");
  if (raw_categories == nullptr || !raw_categories->is_array()) return;
  auto* show_object = show.if_object();
  if (show_object == nullptr) return;
  const json::value* categories = show_object->if_contains("cueCategories");
  if (categories == nullptr || !categories->is_array()) return;
  const auto& old_list = raw_categories->get_array();
  const auto& new_list = categories->get_array();
  // Position is the sole link between the lists, since the ids differ between file and migrated
  // show; with unequal lengths the switches could land on the wrong categories.
  if (old_list.size() != new_list.size()) return;

  json::object visibility;
  for (std::size_t i = 0; i < new_list.size(); ++i) {
    const json::value* id = member_of(&new_list[i], "id");
    if (id == nullptr || !id->is_string()) continue;
    // Assignment through the key overwrites an earlier entry with the same id.
    visibility[id->get_string()] = switched_off(old_list[i]) ? "hidden" : "visible";
  }

  json::value* users = show_object->if_contains("userSettingsByUsername");
  if (users == nullptr || !users->is_object()) return;
  // This may be null when the file has no user map. Then no user counts as having a choice of
  // their own, and all user objects get the new map.
  const json::value* raw_users = member_of(raw_show, "userSettingsByUsername");
  for (auto& entry : users->get_object()) {
    if (!entry.value().is_object() || keeps_own_visibility(raw_users, entry.key())) continue;
    // The key lookup inserts a null when `viewSettings` is absent, and the next line turns that
    // into an object. The insertion is into the user's entry, not into the map being looped over,
    // so the loop stays valid.
    json::value& view = entry.value().get_object()["viewSettings"];
    if (!view.is_object()) view = json::object{};
    view.get_object()["cueCategoryVisibility"] = visibility;
  }
}

}  // namespace wrenfold::legacy
