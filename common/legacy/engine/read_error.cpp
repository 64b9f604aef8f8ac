/*
 * Builds the legacy readers' messages, forwarding most of them to the JSON layer and wording three
 * here: the numeric key error, the untagged mismatch and the plain struct expectation. Functions
 * given a JSON value describe it first, while the `_described` ones insert the caller's own phrase
 * as it stands.
 */
#include "common/legacy/engine/read_error.hpp"

#include <fmt/format.h>

#include "common/json/messages.hpp"

// The wording itself lives once, in the JSON layer's messages; these are the legacy readers'
// names for it (wrenfold::json in full: beside the sources that include legacy/engine/codec.hpp,
// `json` in this namespace is its alias of Boost's).
namespace wrenfold::legacy {

std::string describe_value(const boost::json::value& value) { return wrenfold::json::describe(value); }
std::string describe_float(double value) { return wrenfold::json::describe_float(value); }
std::string describe_string(std::string_view text) { return wrenfold::json::describe_string(text); }

ReadError invalid_type_described(std::string_view description, std::string_view expecting) {
  return wrenfold::json::invalid_type(description, expecting);
}
ReadError invalid_type(const boost::json::value& value, std::string_view expecting) {
  return wrenfold::json::invalid_type(wrenfold::json::describe(value), expecting);
}
ReadError invalid_value_described(std::string_view description, std::string_view expecting) {
  return wrenfold::json::invalid_value(description, expecting);
}
ReadError invalid_value(const boost::json::value& value, std::string_view expecting) {
  return wrenfold::json::invalid_value(wrenfold::json::describe(value), expecting);
}
// `length` is the array's size when there are too many elements, or the index of the first element
// that could not be filled: [1,2] against three required fields reports 2.
ReadError invalid_length(std::uint64_t length, std::string_view expecting) {
  return wrenfold::json::invalid_length(static_cast<std::size_t>(length), expecting);
}
ReadError missing_field(std::string_view key) { return wrenfold::json::missing_field(key); }
ReadError duplicate_field(std::string_view key) { return wrenfold::json::duplicate_field(key); }
// The span only views the vector's storage, so `expected` has to outlive the call, not the
// returned message.
ReadError unknown_variant(std::string_view name, const std::vector<std::string_view>& expected) {
  return wrenfold::json::unknown_variant(name, std::span<const std::string_view>(expected.data(), expected.size()));
}
ReadError numeric_key_error() { return "invalid value: expected key to be a number in quotes"; }
ReadError untagged_mismatch(std::string_view type_name) {
  return fmt::format("data did not match any variant of untagged enum {}", type_name);
}
std::string struct_expecting(std::string_view name) { return fmt::format("struct {}", name); }
// `fields` counts every declared field, defaulted ones included, so a five-field record says 5
// even where three elements would do.
std::string struct_expecting_with_length(std::string_view name, std::size_t fields) {
  return wrenfold::json::struct_with_elements(name, fields);
}

}  // namespace wrenfold::legacy
