/*
 * Turns the typed arguments of an OSC message into JSON values, payload objects, numbers and item
 * references, or into one error text. The number and visibility readers and the formatter first
 * convert an argument with osc_args_to_json, so its choices, such as null for NaN, decide what
 * they accept or show. Payload objects are read from a single string argument; other helpers then
 * set an object's id or take a timer's runtime part out of it.
 */
#include "app/osc/api/osc_arguments.hpp"

#include <cmath>
#include <limits>

#include "app/osc/codec/osc_text.hpp"
#include "common/json/json_writer.hpp"
#include "common/json/text_reader.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold::osc {
namespace {

// Spells out blobs, MIDI messages and infinities here and leaves other types to osc_argument_text.
// A blob of the bytes 1 and 2 reads "Blob([1, 2])".
std::string unsupported_text(const OscArg& arg) {
  return std::visit(Overload{[](const OscBlob& b) {
                               std::string t = "Blob([";
                               for (std::size_t i = 0; i < b.bytes.size(); ++i) {
                                 if (i > 0) t += ", ";
                                 t += std::to_string(b.bytes[i]);
                               }
                               return t + "])";
                             },
                             [](const OscMidi& m) {
                               return "Midi(port: " + std::to_string(m.port) + ", status: " + std::to_string(m.status) +
                                      ", data1: " + std::to_string(m.data1) + ", data2: " + std::to_string(m.data2) +
                                      ")";
                             },
                             [](const OscInf&) { return std::string("Inf"); },
                             [&](const auto&) { return osc_argument_text(arg); }},
                    arg.value);
}

bool is_uuid(std::string_view text) { return Uuid::parse(text).ok(); }

}  // namespace

// NaN and infinite floats become null because JSON has no number for them. The generic lambda
// catches the types not listed and wraps their text in an object, so that a reader can't take them
// for a plain string or number.
boost::json::value osc_args_to_json(const OscArg& arg) {
  using boost::json::value;
  return std::visit(Overload{[](std::int32_t v) { return value(static_cast<std::int64_t>(v)); },
                             [](std::int64_t v) { return value(v); },
                             [](float v) { return std::isfinite(v) ? value(static_cast<double>(v)) : value(nullptr); },
                             [](double v) { return std::isfinite(v) ? value(v) : value(nullptr); },
                             [](const std::string& s) { return value(to_valid_utf8(s)); },
                             [](const OscChar& c) { return value(char_text(c)); }, [](bool b) { return value(b); },
                             [](const OscNil&) { return value(nullptr); },
                             [&](const auto&) {
                               return value(boost::json::object{{"unsupportedOscType", unsupported_text(arg)}});
                             }},
                    arg.value);
}

boost::json::value first_osc_arg_to_json(const OscArgs& args) {
  return args.empty() ? boost::json::value(nullptr) : osc_args_to_json(args.front());
}

// Accepts what converts to a JSON number, so a numeric string, a Bool or a NaN gives the caller's
// error text, as does a position past the end. A Long beyond 2^53 may be rounded to the nearest
// double.
OscResult<double> read_osc_number_arg(const OscArgs& args, std::size_t position, const std::string& error) {
  if (position >= args.size()) return osc_fail(error);
  const auto v = osc_args_to_json(args[position]);
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  if (v.is_double()) return v.get_double();
  return osc_fail(error);
}

// The label names the OSC type and the rest is the converted JSON value, so a Float NaN shows as
// "Float null".
std::vector<std::string> format_osc_arguments(const OscArgs& args) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    const char* label = std::visit(Overload{[](std::int32_t) { return "Int"; }, [](float) { return "Float"; },
                                            [](const std::string&) { return "String"; },
                                            [](std::int64_t) { return "Long"; }, [](double) { return "Double"; },
                                            [](const OscChar&) { return "Char"; }, [](bool) { return "Bool"; },
                                            [](const OscNil&) { return "Nil"; },
                                            [](const auto&) { return "unsupported"; }},
                                   arg.value);
    out.push_back(std::string(label) + " " + json::to_compact_text(osc_args_to_json(arg)));
  }
  return out;
}

std::string describe_osc_arguments(const OscArgs& args) {
  if (args.empty()) return "no arguments";
  std::string out = std::to_string(args.size()) + " argument(s): ";
  const auto texts = format_osc_arguments(args);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += texts[i];
  }
  return out;
}

std::string expected_arguments_text(std::size_t count) {
  return "Expected " + std::to_string(count) + " argument(s)";
}

OscResult<boost::json::object> read_osc_json_payload(const OscArgs& args) {
  if (args.size() != 1) return osc_fail(expected_arguments_text(1));
  const auto* text = std::get_if<std::string>(&args[0].value);
  if (text == nullptr) return osc_fail("Expected a JSON object encoded as one OSC string argument");
  // Repairs the UTF-8 before parsing, so a broken byte inside a string value does not make the
  // whole payload fail.
  auto parsed = json::parse_json_text(to_valid_utf8(*text));
  if (!parsed) return osc_fail("Could not parse JSON payload: " + parsed.error().text());
  if (!parsed->is_object()) return osc_fail("OSC payload must be a JSON object");
  return std::move(parsed->as_object());
}

// Replaces any id the payload brought along: {"id":"x"} pinned to "7" becomes {"id":"7"}. The work
// is done on a copy, so the caller's payload stays unchanged.
OscResult<boost::json::object> pin_osc_payload_id(const boost::json::value& payload, const std::string& id) {
  if (!payload.is_object()) return osc_fail("OSC payload must be a JSON object");
  boost::json::object out = payload.as_object();
  out["id"] = id;
  return out;
}

OscResult<TimerPayload> split_timer_payload(const boost::json::value& payload) {
  if (!payload.is_object()) return osc_fail("OSC payload must be a JSON object");
  TimerPayload out{payload.as_object(), std::nullopt};
  if (auto it = out.definition.find("runtime"); it != out.definition.end()) {
    // The value must be copied out before erase, which destroys the element the iterator points
    // to.
    boost::json::value runtime = it->value();
    out.definition.erase(it);
    // An explicit null is dropped like a missing key and leaves out.runtime empty; any other
    // non-object is an error.
    if (runtime.is_object()) {
      out.runtime = std::move(runtime.as_object());
    } else if (!runtime.is_null()) {
      return osc_fail("runtime must be an object");
    }
  }
  return out;
}

OscResult<std::string> read_osc_visibility_arg(const OscArgs& args) {
  if (args.size() != 1) return osc_fail(expected_arguments_text(1));
  const std::string error = "Visibility must be \"visible\", \"hidden\", or \"skipped\"";
  const auto v = osc_args_to_json(args[0]);
  if (!v.is_string()) return osc_fail(error);
  std::string text(v.get_string());
  // Also takes the word as a JSON string with its own quotes, as in "\"hidden\"". A bare hidden is
  // not valid JSON, so the parse fails and the text stays as it is. At most one layer of quotes is
  // removed.
  if (auto inner = json::parse_json_text(text); inner && inner->is_string()) text = std::string(inner->get_string());
  if (text != "visible" && text != "hidden" && text != "skipped") return osc_fail(error);
  return text;
}

std::string saturated_integer_text(double value) {
  // The literal rounds to 2^63 as a double, one above the int64 maximum, so >= catches the first
  // value the cast below could not hold; 1e19 gives "9223372036854775807". A NaN would pass both
  // tests and make the cast undefined, so callers must rule it out first.
  if (value >= 9223372036854775807.0) return std::to_string(std::numeric_limits<std::int64_t>::max());
  if (value <= -9223372036854775808.0) return std::to_string(std::numeric_limits<std::int64_t>::min());
  return std::to_string(static_cast<std::int64_t>(value));
}

// In index form, numbers and strings yield an Index, with a string handed on unparsed. Otherwise a
// string that parses as a UUID is an Id, and other strings, numbers and chars are names, so an Int
// 5 is the name "5".
OscResult<ItemReference> resolve_item_reference(const OscArg& arg, bool index_form) {
  const std::string error = index_form ? "Item index must be a positive integer" : "Item reference must be a UUID or a name";
  const OscSelectorKind number_kind = index_form ? OscSelectorKind::Index : OscSelectorKind::Name;
  // The text is passed in because v is already widened: a Float 0.1 printed as a double would show
  // its rounding digits. Index form ignores that text; there 2.0 gives "2" and 2.5 fails.
  auto from_float = [&](double v, std::string text) -> OscResult<ItemReference> {
    if (!std::isfinite(v)) return osc_fail(error);
    if (index_form) {
      if (v != std::floor(v)) return osc_fail(error);
      return ItemReference{saturated_integer_text(v), OscSelectorKind::Index};
    }
    return ItemReference{std::move(text), OscSelectorKind::Name};
  };
  return std::visit(
      Overload{[&](std::int32_t v) -> OscResult<ItemReference> { return ItemReference{std::to_string(v), number_kind}; },
               [&](std::int64_t v) -> OscResult<ItemReference> { return ItemReference{std::to_string(v), number_kind}; },
               [&](float v) { return from_float(v, float_text(v)); },
               [&](double v) { return from_float(v, double_text(v)); },
               [&](const std::string& s) -> OscResult<ItemReference> {
                 std::string text = to_valid_utf8(s);
                 if (index_form) return ItemReference{std::move(text), OscSelectorKind::Index};
                 const auto kind = is_uuid(text) ? OscSelectorKind::Id : OscSelectorKind::Name;
                 return ItemReference{std::move(text), kind};
               },
               [&](const OscChar& c) -> OscResult<ItemReference> {
                 if (index_form) return osc_fail(error);
                 return ItemReference{char_text(c), OscSelectorKind::Name};
               },
               [&](const auto&) -> OscResult<ItemReference> { return osc_fail(error); }},
      arg.value);
}

}  // namespace wrenfold::osc
