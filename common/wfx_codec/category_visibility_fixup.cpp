/*
 * Turns the old per-category visible flags of a raw file into one map from id to visibility and
 * puts it into the users' view settings of the migrated show. The first half checks both JSON
 * trees and builds the map, the second walks the users. The early returns all come before the
 * first write to `show`.
 */
#include "common/wfx_codec/category_visibility_fixup.hpp"

namespace wrenfold {

namespace json = boost::json;

void fix_v0_10_category_visibility(json::value& show, const json::value& raw) {
  const auto* raw_show = raw.is_object() ? raw.get_object().if_contains("showFile") : nullptr;
  if (raw_show == nullptr || !raw_show->is_object()) return;
  const auto* raw_categories = raw_show->get_object().if_contains("cueCategories");
  if (raw_categories == nullptr || !raw_categories->is_array()) return;
  auto* show_object = show.if_object();
  if (show_object == nullptr) return;
  const auto* categories = show_object->if_contains("cueCategories");
  if (categories == nullptr || !categories->is_array()) return;
  const auto& migrated = categories->get_array();
  const auto& old = raw_categories->get_array();
  // Old and migrated categories are paired by index, so the counts must agree; this also keeps
  // old[i] in range below.
  if (migrated.size() != old.size()) return;

  json::object visibility;
  for (std::size_t i = 0; i < migrated.size(); ++i) {
    const auto* id = migrated[i].is_object() ? migrated[i].get_object().if_contains("id") : nullptr;
    if (id == nullptr || !id->is_string()) continue;
    const auto* visible = old[i].is_object() ? old[i].get_object().if_contains("visible") : nullptr;
    // Only a boolean false hides: flags false and true for ids k-1 and k-2 give
    // {"k-1":"hidden","k-2":"visible"}, and a missing or non-boolean flag counts as visible.
    const bool hidden = visible != nullptr && visible->is_bool() && !visible->get_bool();
    visibility[id->get_string()] = hidden ? "hidden" : "visible";  // a repeated id: the later decides
  }

  const auto* raw_users_value = raw_show->get_object().if_contains("userSettingsByUsername");
  const json::object* raw_users = raw_users_value != nullptr ? raw_users_value->if_object() : nullptr;
  auto* users_value = show_object->if_contains("userSettingsByUsername");
  if (users_value == nullptr || !users_value->is_object()) return;
  for (auto& user : users_value->get_object()) {
    // Presence of the key decides, not its content, so a user with even an empty map in the raw
    // file keeps the migrated one.
    if (raw_users != nullptr) {
      const auto* raw_user = raw_users->if_contains(user.key());
      if (raw_user != nullptr && raw_user->is_object() && raw_user->get_object().contains("cueCategoryVisibility"))
        continue;
    }
    auto* settings = user.value().if_object();
    if (settings == nullptr) continue;
    auto& view = (*settings)["viewSettings"];
    if (!view.is_object()) continue;
    // Replaces the whole map, with no merging into the migrated one.
    view.get_object()["cueCategoryVisibility"] = visibility;
  }
}

}  // namespace wrenfold
