/*
 * Words the errors of the JSON readers. The describe functions turn a value or token into a
 * "found" phrase, which callers pass to invalid_type or invalid_value together with what was
 * expected. Everything returns a new string and keeps no state.
 */
#include "common/json/messages.hpp"

#include "base/debug_quote.hpp"

#include <cmath>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "common/json/number_text.hpp"

namespace wrenfold::json {

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

// Two names are joined by "or", while three or more become a comma-separated list after "one of".
// Names appear in the order given, so the caller's order is part of the message.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string list;
  if (names.size() == 1) {
    list = fmt::format("`{}`", names[0]);
  } else if (names.size() == 2) {
    list = fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    list = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) list += fmt::format("{}`{}`", i ? ", " : "", names[i]);
  }
  return fmt::format("unknown variant `{}`, expected {}", name, list);
}

std::string struct_with_elements(std::string_view name, std::size_t fields) {
  // Only 1 takes the singular; 0 gives "0 elements".
  return fmt::format("struct {} with {} element{}", name, fields, fields == 1 ? "" : "s");
}

std::string describe_string(std::string_view text) { return "string " + base::debug_quoted(text); }

std::string describe_integer(std::uint64_t value) { return fmt::format("integer `{}`", value); }
// The signed overload keeps -1 as `-1`; converted to unsigned, it would read 18446744073709551615.
std::string describe_integer(std::int64_t value) { return fmt::format("integer `{}`", value); }

std::string describe_float(double value) {
  // Non-finite values are named here, so only finite ones reach shortest_f64_text.
  if (std::isnan(value)) return "floating point `NaN`";
  if (std::isinf(value)) return value < 0 ? "floating point `-inf`" : "floating point `inf`";
  return fmt::format("floating point `{}`", shortest_f64_text(value));
}

// Scalars are shown with their value, but arrays and objects only by kind, so their size doesn't
// affect the message.
std::string describe(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return value.get_bool() ? "boolean `true`" : "boolean `false`";
    case boost::json::kind::int64: return describe_integer(value.get_int64());
    case boost::json::kind::uint64: return describe_integer(value.get_uint64());
    case boost::json::kind::double_: return describe_float(value.get_double());
    case boost::json::kind::string: {
      const auto& s = value.get_string();
      return describe_string(std::string_view(s.data(), s.size()));
    }
    case boost::json::kind::array: return "sequence";
    case boost::json::kind::object: return "map";
  }
  // Each kind returns above; this gives the function a result on the path after the switch.
  return "null";
}

}  // namespace wrenfold::json
