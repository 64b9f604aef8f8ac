/*
 * Reads loosely typed JSON arguments for the transforms and builds filtered lists from them. Some
 * readers report a wrong type as an error, while others skip the element or return an empty
 * result, so the choice of function decides how strict a transform is. The three values_ functions
 * share one filter, and no state is kept between calls.
 */
#include "common/transforms/argument_readers.hpp"

#include <algorithm>

#include "common/transforms/object_helpers.hpp"

namespace wrenfold::transforms {

using boost::json::array;
using boost::json::value;

namespace {

bool contains(const StringList& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Copies the kept items in their original order, duplicates included.
template <class Keep>
array values_where(std::span<const value> items, Keep keep) {
  array out;
  for (const auto& item : items) {
    if (keep(item)) out.push_back(item);
  }
  return out;
}

}  // namespace

// The result points at the argument's own object and copies nothing, so args must outlive it.
base::Result<const boost::json::object*, std::string> payload_object_arg(const Arguments& args) {
  const auto* first = argument_at(args, 0);
  if (first == nullptr || !first->is_object()) return fail("OSC set payload must be a JSON object");
  return &first->get_object();
}

Status require_add_fields(const boost::json::object& payload, std::span<const std::string_view> keys) {
  for (auto key : keys) {
    if (!payload.contains(key)) return fail(std::string(key) + " is required for an add request");
  }
  return {};
}

std::optional<StringList> string_list_arg(const Arguments& args, std::size_t index) {
  const auto* arg = argument_at(args, index);
  if (arg == nullptr || !arg->is_array()) return std::nullopt;
  const auto& items = arg->get_array();
  return collect_strings(std::span<const value>(items.data(), items.size()));
}

// A missing member and a missing user give the same empty array. An entry that exists is returned
// whatever its type, so callers cannot assume an array.
value user_selection(const value& state, std::string_view member, std::string_view user) {
  const auto* map = helpers::obj_get(state, member);
  const auto* entry = map ? helpers::obj_get(*map, user) : nullptr;
  return entry ? *entry : value(array());
}

// Strict counterpart of collect_strings: the first non-string fails the call and discards what was
// gathered. The text names cueIds whatever list is passed.
base::Result<StringList, std::string> collect_string_list(const array& items) {
  StringList out;
  for (const auto& item : items) {
    if (!item.is_string()) return fail("cueIds must contain strings");
    out.emplace_back(item.get_string());
  }
  return out;
}

StringList collect_strings(std::span<const value> items) {
  StringList out;
  for (const auto& item : items) {
    if (item.is_string()) out.emplace_back(item.get_string());
  }
  return out;
}

StringList object_keys(const boost::json::object& object) {
  StringList out;
  for (const auto& member : object) out.emplace_back(member.key());
  return out;
}

// A cue without a string id or a string category is skipped, not reported.
StringList cue_ids_in_category(const array& cues, std::string_view category_id) {
  StringList out;
  for (const auto& cue : cues) {
    const auto* id = helpers::obj_get(cue, "id");
    const auto* category = helpers::obj_get(cue, "cueCategory");
    if (id && id->is_string() && category && category->is_string() && category->get_string() == category_id) {
      out.emplace_back(id->get_string());
    }
  }
  return out;
}

// Non-strings are kept: [`a`, 3, `b`] without `a` gives [3, `b`].
array values_without_ids(std::span<const value> items, const StringList& ids) {
  return values_where(items, [&](const value& v) { return !v.is_string() || !contains(ids, v.get_string()); });
}

array values_without_id(std::span<const value> items, std::string_view id) {
  return values_where(items, [&](const value& v) { return !v.is_string() || v.get_string() != id; });
}

// Here non-strings are dropped, and the result follows the order of items, not of ids.
array values_with_ids(std::span<const value> items, const StringList& ids) {
  return values_where(items, [&](const value& v) { return v.is_string() && contains(ids, v.get_string()); });
}

}  // namespace wrenfold::transforms
