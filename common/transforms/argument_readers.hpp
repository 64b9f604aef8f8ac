// Readers of the positional arguments and payload members of the transforms, and the list
// collectors they share. Each failure is the fixed text the callers report.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms {

using StringList = std::vector<std::string>;

// The first argument as an object, else "OSC set payload must be a JSON object".
base::Result<const boost::json::object*, std::string> payload_object_arg(const Arguments& args);
// Success when the payload has every key (null counts as present), else
// "{key} is required for an add request" for the first missing one.
Status require_add_fields(const boost::json::object& payload, std::span<const std::string_view> keys);
// The string elements of the argument when it is an array (duplicates kept, other elements
// skipped); nothing when the argument is missing or not an array.
std::optional<StringList> string_list_arg(const Arguments& args, std::size_t index);
// A duplicate of state[member][user], or an empty array when there is no such entry.
boost::json::value user_selection(const boost::json::value& state, std::string_view member, std::string_view user);

// Collectors: each builds a new list and leaves its input alone.
base::Result<StringList, std::string> collect_string_list(const boost::json::array& items);
StringList collect_strings(std::span<const boost::json::value> items);
StringList object_keys(const boost::json::object& object);
StringList cue_ids_in_category(const boost::json::array& cues, std::string_view category_id);
boost::json::array values_without_ids(std::span<const boost::json::value> items, const StringList& ids);
boost::json::array values_without_id(std::span<const boost::json::value> items, std::string_view id);
boost::json::array values_with_ids(std::span<const boost::json::value> items, const StringList& ids);

}  // namespace wrenfold::transforms
