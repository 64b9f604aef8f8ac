// The id-keyed item lists of the show (cues, cue categories, timers, network destinations):
// finding, inserting with a new or given id, merging a payload into an item, and the typed
// check of an item after a write. `kind` is the label messages use ("Cue", "Timer", ...).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "common/show_json_ids/show_json_ids.hpp"
#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms {

// A record reader's verdict on a value: success, or its description of the first mismatch.
using RecordCheck = Status (*)(const boost::json::value&);

// The state's array member, else "Show state field '{key}' must be an array".
base::Result<boost::json::array*, std::string> state_array_field(boost::json::value& state, std::string_view key);
// The first element whose `id` is a string equal to id.
boost::json::value* find_item_by_id(boost::json::array& items, std::string_view id);
// Appends the item with its `id` set; "{kind} with id {id} already exists" when taken.
base::Result<std::string, std::string> insert_item_with_id(boost::json::array& items, boost::json::value item,
                                                           std::optional<std::string> id, std::string_view kind);
// Writes every payload member but `id` into the item with the id.
Status update_item_by_id(boost::json::array& items, const boost::json::object& payload, std::string_view id,
                         std::string_view kind);
// Finds the item again and reads it as its record type:
// "object with id {id} was not found after write", "{kind} with id {id} is invalid: {reason}".
Status check_item_after_write(boost::json::array& items, std::string_view id, std::string_view kind,
                              RecordCheck check);
// "{kind} with id {id} is invalid: {reason}" when the value does not read.
Status check_record(const boost::json::value& item, std::string_view id, std::string_view kind, RecordCheck check);

}  // namespace wrenfold::transforms
