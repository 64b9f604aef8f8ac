#include "common/legacy/v0_10_0/category_visibility.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrenfold::legacy {

namespace json = boost::json;

namespace {

// For members that have no place in the array form.
constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// A member of a record given in object form by key, or in array form by position.
const json::value* member(const json::value* record, std::string_view key, std::size_t position) {
  if (record == nullptr) return nullptr;
  if (const auto* object = record->if_object()) return object->if_contains(key);
  if (const auto* array = record->if_array()) return position < array->size() ? &(*array)[position] : nullptr;
  return nullptr;
}

// The old numeric id of a file's category as the text its users' maps are keyed by.
std::optional<std::string> category_id_text(const json::value& category) {
  const json::value* id = member(&category, "id", 0);
  if (id == nullptr) return std::nullopt;
  if (id->is_uint64()) return std::to_string(id->get_uint64());
  if (id->is_int64()) return std::to_string(id->get_int64());
  return std::nullopt;
}

bool switched_off(const json::value& category) {
  const auto* object = category.if_object();
  if (object == nullptr) return false;
  const json::value* visible = object->if_contains("visible");
  return visible != nullptr && visible->is_bool() && !visible->get_bool();
}

const json::value* saved_visibility(const json::value* user, std::string_view id_text) {
  const json::value* own = member(user, "cueCategoryVisibility", kNoPosition);
  if (own == nullptr || !own->is_object()) return nullptr;
  const json::value* value = own->get_object().if_contains(id_text);
  if (value == nullptr || !value->is_string()) return nullptr;
  const json::string& text = value->get_string();
  return (text == "visible" || text == "hidden" || text == "skipped") ? value : nullptr;
}

// Whether the file keeps the user's own list of visible categories (key, or seventh element).
bool has_visible_id_list(const json::value* user) { return member(user, "visibleCueCategoryIds", 6) != nullptr; }

}  // namespace

void fix_v0_10_category_visibility(json::value& show, const json::value& raw) {
  const json::value* raw_show = member(&raw, "showFile", 0);
  if (raw_show == nullptr) return;
  static const json::value no_categories = json::array{};
  const json::value* raw_categories = member(raw_show, "cueCategories", 1);
  if (raw_categories == nullptr) raw_categories = &no_categories;
  auto* show_object = show.if_object();
  if (show_object == nullptr || !raw_categories->is_array()) return;
  const json::value* categories = show_object->if_contains("cueCategories");
  if (categories == nullptr || !categories->is_array()) return;
  const auto& old_list = raw_categories->get_array();
  const auto& new_list = categories->get_array();
  if (old_list.size() != new_list.size()) return;

  json::value* users = show_object->if_contains("userSettingsByUsername");
  if (users == nullptr || !users->is_object()) return;
  const json::value* raw_users = member(raw_show, "userSettingsByUsername", 3);
  const json::object* raw_user_map = raw_users != nullptr ? raw_users->if_object() : nullptr;

  for (auto& entry : users->get_object()) {
    if (!entry.value().is_object()) continue;
    const json::value* raw_user = raw_user_map != nullptr ? raw_user_map->if_contains(entry.key()) : nullptr;
    json::value& view = entry.value().get_object()["viewSettings"];
    if (!view.is_object()) view = json::object{};
    const json::value* migrated = view.get_object().if_contains("cueCategoryVisibility");
    const bool keep_migrated = has_visible_id_list(raw_user);

    json::object rebuilt;
    for (std::size_t i = 0; i < new_list.size(); ++i) {
      const json::value* id = member(&new_list[i], "id", 0);
      if (id == nullptr || !id->is_string()) continue;
      const std::string_view key(id->get_string().data(), id->get_string().size());
      const auto old_id = category_id_text(old_list[i]);
      const json::value* own = old_id ? saved_visibility(raw_user, *old_id) : nullptr;
      const json::value* kept =
          (keep_migrated && migrated != nullptr && migrated->is_object()) ? migrated->get_object().if_contains(key)
                                                                           : nullptr;
      if (own != nullptr) {
        rebuilt[key] = *own;
      } else if (keep_migrated) {
        rebuilt[key] = kept != nullptr ? *kept : json::value("hidden");
      } else {
        rebuilt[key] = switched_off(old_list[i]) ? "hidden" : "visible";
      }
    }
    view.get_object()["cueCategoryVisibility"] = std::move(rebuilt);
  }
}

}  // namespace wrenfold::legacy
