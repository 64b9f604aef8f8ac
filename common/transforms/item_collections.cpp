/*
 * Looks up, appends, merges and re-checks items in a JSON array by their string id. Lookups scan
 * from the front, and the pointers handed out point into the caller's JSON, so growing the array
 * can invalidate them. The writes do not validate an item's shape; that verdict comes from a
 * RecordCheck, which check_item_after_write applies to the stored item.
 */
#include "common/transforms/item_collections.hpp"

#include <algorithm>

#include "common/transforms/object_helpers.hpp"
#include "common/transforms/uuid_fields.hpp"

namespace wrenfold::transforms {

namespace {

bool has_id(const boost::json::value& item, std::string_view id) {
  const auto* member = helpers::obj_get(item, "id");
  return member && member->is_string() && member->get_string() == id;
}

std::string item_text(std::string_view kind, std::string_view id, std::string_view what) {
  return std::string(kind) + " with id " + std::string(id) + " " + std::string(what);
}

}  // namespace

base::Result<boost::json::array*, std::string> state_array_field(boost::json::value& state, std::string_view key) {
  auto* member = helpers::obj_get_mut(state, key);
  if (member == nullptr || !member->is_array()) return fail("Show state field '" + std::string(key) + "' must be an array");
  return &member->get_array();
}

boost::json::value* find_item_by_id(boost::json::array& items, std::string_view id) {
  auto found = std::find_if(items.begin(), items.end(), [&](const boost::json::value& v) { return has_id(v, id); });
  return found == items.end() ? nullptr : &*found;
}

base::Result<std::string, std::string> insert_item_with_id(boost::json::array& items, boost::json::value item,
                                                           std::optional<std::string> given, std::string_view kind) {
  // A given id is used as it is; only an absent one is generated from the list.
  std::string id = given ? std::move(*given) : new_unique_item_id(items);
  if (auto* object = item.if_object()) (*object)["id"] = id;
  // item is this function's own value, so refusing here leaves the list as it was, even though the
  // id is already written into item.
  if (find_item_by_id(items, id) != nullptr) return fail(item_text(kind, id, "already exists"));
  items.push_back(std::move(item));
  return id;
}

Status update_item_by_id(boost::json::array& items, const boost::json::object& payload, std::string_view id,
                         std::string_view kind) {
  auto* item = find_item_by_id(items, id);
  if (item == nullptr) return fail(item_text(kind, id, "was not found"));
  auto* object = item->if_object();
  if (object == nullptr) return fail(std::string(kind) + " must be an object");
  // The merge is one level deep: a nested object in the payload replaces the stored one whole, and
  // a null is stored as null. Skipping id keeps the item findable under the same id.
  for (const auto& member : payload) {
    if (member.key() != "id") (*object)[member.key()] = member.value();
  }
  return {};
}

Status check_record(const boost::json::value& item, std::string_view id, std::string_view kind, RecordCheck check) {
  auto verdict = check(item);
  if (!verdict) return fail(item_text(kind, id, "is invalid: " + verdict.error()));
  return {};
}

Status check_item_after_write(boost::json::array& items, std::string_view id, std::string_view kind,
                              RecordCheck check) {
  const auto* item = find_item_by_id(items, id);
  if (item == nullptr) return fail("object with id " + std::string(id) + " was not found after write");
  return check_record(*item, id, kind, check);
}

}  // namespace wrenfold::transforms
