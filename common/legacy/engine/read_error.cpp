#include "common/legacy/engine/read_error.hpp"

#include <fmt/format.h>

#include <cmath>

namespace wrenfold::legacy {

std::string describe_float(double value) {
  std::string text = fmt::format("{}", value);
  // An integral value keeps a fraction part ("2.0"), as the float form is told from integers.
  if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

std::string describe_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string describe_value(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return value.get_bool() ? "boolean `true`" : "boolean `false`";
    case boost::json::kind::int64: return fmt::format("integer `{}`", value.get_int64());
    case boost::json::kind::uint64: return fmt::format("integer `{}`", value.get_uint64());
    case boost::json::kind::double_: return "floating point `" + describe_float(value.get_double()) + "`";
    case boost::json::kind::string: {
      const auto& s = value.get_string();
      return "string " + describe_string(std::string_view(s.data(), s.size()));
    }
    case boost::json::kind::array: return "sequence";
    case boost::json::kind::object: return "map";
  }
  return "map";
}

ReadError invalid_type_described(std::string_view description, std::string_view expecting) {
  return fmt::format("invalid type: {}, expected {}", description, expecting);
}
ReadError invalid_type(const boost::json::value& value, std::string_view expecting) {
  return invalid_type_described(describe_value(value), expecting);
}
ReadError invalid_value_described(std::string_view description, std::string_view expecting) {
  return fmt::format("invalid value: {}, expected {}", description, expecting);
}
ReadError invalid_value(const boost::json::value& value, std::string_view expecting) {
  return invalid_value_described(describe_value(value), expecting);
}
ReadError invalid_length(std::uint64_t length, std::string_view expecting) {
  return fmt::format("invalid length {}, expected {}", length, expecting);
}
ReadError missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }
ReadError duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

ReadError unknown_variant(std::string_view name, const std::vector<std::string_view>& expected) {
  std::string list;
  if (expected.empty()) {
    list = "no variants";
  } else if (expected.size() == 1) {
    list = fmt::format("`{}`", expected[0]);
  } else if (expected.size() == 2) {
    list = fmt::format("`{}` or `{}`", expected[0], expected[1]);
  } else {
    list = "one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i > 0) list += ", ";
      list += fmt::format("`{}`", expected[i]);
    }
  }
  return fmt::format("unknown variant `{}`, expected {}", name, list);
}

ReadError numeric_key_error() { return "invalid value: expected key to be a number in quotes"; }

ReadError untagged_mismatch(std::string_view type_name) {
  return fmt::format("data did not match any variant of untagged enum {}", type_name);
}

std::string struct_expecting(std::string_view name) { return fmt::format("struct {}", name); }

std::string struct_expecting_with_length(std::string_view name, std::size_t fields) {
  return fmt::format("struct {} with {} element{}", name, fields, fields == 1 ? "" : "s");
}

}  // namespace wrenfold::legacy
