// The reader's message texts, in one place so every record reader words them alike.
//
//   invalid_type(describe(v), "a string")        "invalid type: null, expected a string"
//   invalid_value("integer `-1`", "u32")          "invalid value: integer `-1`, expected u32"
//   invalid_length(3, "struct CueState with 11 elements")
//   missing_field("cues"), duplicate_field("x"), unknown_variant("square", names)
//
// "Found" descriptions: describe(value) for a JSON value, describe_string / describe_integer /
// describe_float for a token read from text ("string \"abc\"", "integer `5`",
// "floating point `3.0`").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

namespace wrenfold::json {

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `x`, expected `a`" / "`a` or `b`" / "one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
// "struct Name with N elements" ("with 1 element" for one field).
std::string struct_with_elements(std::string_view name, std::size_t fields);

std::string describe(const boost::json::value& value);
std::string describe_string(std::string_view text);
std::string describe_integer(std::uint64_t value);
std::string describe_integer(std::int64_t value);
std::string describe_float(double value);

}  // namespace wrenfold::json
