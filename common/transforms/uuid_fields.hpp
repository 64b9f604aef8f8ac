// Ids of the show's items as the transforms read and make them: always the canonical
// 36-character lower-case hyphenated text.
//
//   normalize_uuid_field("{67E55044-10B1-426F-9247-BB680E5FE0C8}", "id")
//       -> "67e55044-10b1-426f-9247-bb680e5fe0c8"
//   normalize_uuid_field("nope", "cueIds") -> error "cueIds must be a valid UUID string"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "common/transforms/argument_readers.hpp"

namespace wrenfold::transforms {

base::Result<std::string, std::string> normalize_uuid_field(std::string_view text, std::string_view field);
// A random version 4 id that no element of the list has as its `id` string.
std::string new_unique_item_id(const boost::json::array& items);
// Canonical ids of the elements: "cueIds must be a list of UUID strings" for a non-string,
// "cueIds must be a valid UUID string" for a text that is no UUID.
base::Result<StringList, std::string> collect_uuid_list(const boost::json::array& items);

// The payload's `id`: required ("id must be a string") or optional (missing or null gives none).
base::Result<std::string, std::string> read_required_id(const boost::json::object& payload);
base::Result<std::optional<std::string>, std::string> read_optional_id(const boost::json::object& payload);

}  // namespace wrenfold::transforms
