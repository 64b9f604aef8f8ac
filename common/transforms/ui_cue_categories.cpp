// Cue category actions of the interface: create, move, rename, recolour, shorten, replace
// settings, default extensions, reassigning cues and one user's visibility of a category.
#include <algorithm>

#include "common/transforms/item_collections.hpp"
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/record_checks.hpp"
#include "common/transforms/show_state_ui.hpp"
#include "common/transforms/uuid_fields.hpp"
#include "common/unicode/utf8.hpp"

namespace wrenfold::transforms::show_state_ui {

using boost::json::array;
using boost::json::object;
using boost::json::value;

namespace {

// Counted in Unicode scalars, not bytes, so accented or non-Latin text is never cut inside a UTF-8
// sequence.
constexpr std::size_t kShortHandLength = 6;

// Cuts without an error: "LIGHTING" becomes "LIGHTI", while "NC" stays as it is. A letter followed
// by a combining accent uses up two of the six.
std::string short_hand(std::string_view text) { return std::string(unicode::first_scalars(text, kShortHandLength)); }

// The fallback that create_cue_category hands to present_or for a payload's settings; the update
// action below does not fill gaps from it.
value default_category_settings() {
  object settings;
  settings["arrowsHidden"] = false;
  settings["hidePageLabel"] = false;
  settings["notesHidden"] = false;
  settings["pageLabelNumber"] = true;
  settings["pageLabelCategory"] = true;
  return settings;
}

using helpers::present_or;
using helpers::string_or;

// Creation and update_category both end here, so a new category and an edited one have to pass the
// same reader.
Status check_category(const value& category, std::string_view id) {
  return check_record(category, id, "Cue category", records::read_cue_category);
}

// The update actions: set one member of the category with the id, then check the category.
template <class Read, class Store>
Status update_category(value& state, const Arguments& args, Read read, Store store) {
  // Arguments are read before the category is looked up, so a bad id or value fails even when no
  // category would match.
  WF_TRY(auto id, ui_uuid_arg(args, 0, "id"));
  WF_TRY(auto new_value, read(args));
  WF_TRY(auto* categories, state_array_member(state, "cueCategories"));
  auto* category = find_item_by_id(*categories, id);
  // An unknown id is a success that leaves the state as it was, unlike reassign_cue_category,
  // which fails for one.
  if (category == nullptr) return {};
  store(category->get_object(), std::move(new_value));
  // The check runs after the store, on the whole category. On failure the state already holds the
  // rejected value, so the caller must drop it rather than carry on with it.
  return check_category(*category, id);
}

// Narrows update_category to actions whose new value is a string at index 1, right after the id;
// the caller's store decides how the text is kept.
template <class Store>
Status update_category_text(value& state, const Arguments& args, std::string_view name, Store store) {
  return update_category(state, args, [&](const Arguments& a) { return ui_string_arg(a, 1, name); }, store);
}

}  // namespace

Status create_cue_category(value& state, const Arguments& args) {
  WF_TRY(const auto* payload, ui_object_arg(args, 0, "cueCategory"));
  WF_TRY(auto* categories, state_array_member(state, "cueCategories"));
  // The id is made against the current list, so this has to come before the push.
  const std::string id = new_unique_item_id(*categories);
  object category;
  category["id"] = id;
  category["fullName"] = string_or(*payload, "fullName", "New Category");
  category["shortHand"] = short_hand(string_or(*payload, "shortHand", "NC"));
  category["color"] = string_or(*payload, "color", "#000000");
  category["settings"] = present_or(*payload, "settings", default_category_settings());
  category["defaultCueExtensions"] = present_or(*payload, "defaultCueExtensions", array{"flag"});
  // Passing the object here converts it to a temporary value by copy, so category is still whole
  // for the move below. A failed check returns before the list or any user's settings are touched.
  WF_TRY_VOID(check_category(category, id));
  categories->push_back(std::move(category));
  auto* users = helpers::obj_get_mut(state, "userSettingsByUsername");
  // With no user settings the new category is already in the list, so this is a complete success.
  if (users == nullptr || !users->is_object()) return {};
  for (auto& user : users->get_object()) {
    if (!user.value().is_object()) continue;
    auto& view = ensure_object_member(user.value().get_object(), "viewSettings", object());
    auto& visibility = ensure_object_member(view, "cueCategoryVisibility", object());
    // An entry already present for this id is kept; only users without one get "visible".
    if (!visibility.contains(id)) visibility[id] = "visible";
  }
  return {};
}

// Both indexes go on as doubles, with no check here for range or whole numbers; move_list_item
// decides what they mean.
Status move_cue_category(value& state, const Arguments& args) {
  WF_TRY(double from, ui_number_arg(args, 0, "fromIndex"));
  WF_TRY(double to, ui_number_arg(args, 1, "toIndex"));
  WF_TRY(auto* categories, state_array_member(state, "cueCategories"));
  move_list_item(*categories, from, to);
  return {};
}

// Every argument and the target category are checked before the first cue changes, so a failure
// never leaves some cues reassigned and others not.
Status reassign_cue_category(value& state, const Arguments& args) {
  const auto* cue_ids = argument_at(args, 0);
  if (cue_ids == nullptr) return fail("cueIds argument is required");
  if (!cue_ids->is_array()) return fail("cueIds must be an array");
  WF_TRY(auto ids, collect_uuid_list(cue_ids->get_array()));
  WF_TRY(auto category_text, ui_string_arg(args, 1, "newCueCategoryId"));
  WF_TRY(auto category_id, normalize_uuid_field(category_text, "newCueCategoryId"));
  auto* categories = helpers::obj_get_mut(state, "cueCategories");
  const auto* category = categories && categories->is_array() ? find_item_by_id(categories->get_array(), category_id)
                                                              : nullptr;
  if (category == nullptr) return fail("cue category " + category_id + " does not exist");
  // Copies the id as the category itself stores it, so cues carry that exact value and not the
  // argument's spelling.
  const value category_value = category->get_object().at("id");
  auto* cues = helpers::obj_get_mut(state, "cues");
  if (cues == nullptr || !cues->is_array()) return {};
  for (auto& cue : cues->get_array()) {
    const auto* id = helpers::obj_get(cue, "id");
    // Ids are compared as exact text. Requested ids that match no cue are passed over without an
    // error, and repeating one in the list changes nothing.
    if (id && id->is_string() && std::find(ids.begin(), ids.end(), id->get_string()) != ids.end()) {
      cue.get_object()["cueCategory"] = category_value;
    }
  }
  return {};
}

Status update_cue_category_name(value& state, const Arguments& args) {
  return update_category_text(state, args, "fullName",
                              [](object& c, std::string text) { c["fullName"] = std::move(text); });
}

Status update_cue_category_color(value& state, const Arguments& args) {
  return update_category_text(state, args, "color", [](object& c, std::string text) { c["color"] = std::move(text); });
}

// The text is shortened before the category is checked, so a long name is cut and not refused for
// its length.
Status update_cue_category_short_name(value& state, const Arguments& args) {
  return update_category_text(state, args, "shortHand",
                              [](object& c, std::string text) { c["shortHand"] = short_hand(text); });
}

// Replaces the settings whole, without merging: sending {"notesHidden": true} leaves that one
// member, and the check then judges the category in that form. The object is copied because the
// pointer refers into the caller's constant arguments.
Status update_cue_category_settings(value& state, const Arguments& args) {
  return update_category(
      state, args, [](const Arguments& a) { return ui_object_arg(a, 1, "settings"); },
      [](object& c, const object* settings) { c["settings"] = *settings; });
}

// Makes the extension present or absent, so repeating a call has no further effect. With "flag",
// enabling leaves ["flag"] alone, and disabling turns ["flag", "a", "flag"] into ["a"].
Status set_cue_category_default_extension(value& state, const Arguments& args) {
  WF_TRY(auto id, ui_uuid_arg(args, 0, "categoryId"));
  WF_TRY(auto extension, ui_string_arg(args, 1, "cueExtension"));
  WF_TRY(bool enabled, ui_bool_arg(args, 2, "enabled"));
  WF_TRY(auto* categories, state_array_member(state, "cueCategories"));
  auto* category = find_item_by_id(*categories, id);
  if (category == nullptr) return {};
  auto& list = ensure_array_member(category->get_object(), "defaultCueExtensions");
  const auto is_extension = [&](const value& v) { return v.is_string() && v.get_string() == extension; };
  if (!enabled) {
    // remove_if moves the kept entries forward in their order, and erase then drops the leftover
    // tail; without the erase the list would keep its old length.
    list.erase(std::remove_if(list.begin(), list.end(), is_extension), list.end());
  } else if (std::none_of(list.begin(), list.end(), is_extension)) {
    list.emplace_back(extension);
  }
  return {};
}

}  // namespace wrenfold::transforms::show_state_ui
