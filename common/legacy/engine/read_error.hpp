// The error texts of the legacy readers.
//
// Every reader of an older show generation fails with exactly one message built here, so the
// wording stays identical across all generations ("invalid type: null, expected struct
// ShowFile", "missing field `cues`", ...). The messages never reach the user directly: the show
// file reader reports any of them as its parse failure.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace wrenfold::legacy {

using ReadError = std::string;
template <class T>
using ReadResult = base::Result<T, ReadError>;

// The description of a JSON value inside invalid-type and invalid-value errors: "null",
// "boolean `true`", "integer `-3`", "floating point `2.0`", "string \"a\"", "sequence", "map".
std::string describe_value(const boost::json::value& value);
std::string describe_float(double value);
std::string describe_string(std::string_view text);

ReadError invalid_type(const boost::json::value& value, std::string_view expecting);
ReadError invalid_type_described(std::string_view description, std::string_view expecting);
ReadError invalid_value(const boost::json::value& value, std::string_view expecting);
ReadError invalid_value_described(std::string_view description, std::string_view expecting);
ReadError invalid_length(std::uint64_t length, std::string_view expecting);
ReadError missing_field(std::string_view key);
ReadError duplicate_field(std::string_view key);
ReadError unknown_variant(std::string_view name, const std::vector<std::string_view>& expected);
ReadError numeric_key_error();
ReadError untagged_mismatch(std::string_view type_name);

// The two expecting texts of a structure: "struct Name" and "struct Name with N elements".
std::string struct_expecting(std::string_view name);
std::string struct_expecting_with_length(std::string_view name, std::size_t fields);

}  // namespace wrenfold::legacy
