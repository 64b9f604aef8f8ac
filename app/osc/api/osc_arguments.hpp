// Readers of OSC message arguments: JSON conversion, payload objects, numbers, visibility and
// item references.
//
//   osc_args_to_json(Float NaN)          -> null
//   read_osc_json_payload({String "{\"a\":1}"}) -> {"a":1}
//   resolve_item_reference(Float 2.0, /*index_form=*/true) -> {"2", Index}
//   describe_osc_arguments({Int 3})      -> "1 argument(s): Int 3"
//
// Every failure is one final error text.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "app/osc/api/osc_address.hpp"
#include "app/osc/codec/osc_packet.hpp"
#include "base/result.hpp"

namespace wrenfold::osc {

template <class T>
using OscResult = base::Result<T, std::string>;
using OscStatus = base::Result<void, std::string>;
inline base::Err<std::string> osc_fail(std::string text) { return base::Err(std::move(text)); }

using OscArgs = std::vector<OscArg>;

struct ItemReference {
  std::string text;
  OscSelectorKind kind = OscSelectorKind::Name;
};

boost::json::value osc_args_to_json(const OscArg& arg);
boost::json::value first_osc_arg_to_json(const OscArgs& args);
OscResult<double> read_osc_number_arg(const OscArgs& args, std::size_t position, const std::string& error);
std::vector<std::string> format_osc_arguments(const OscArgs& args);
std::string describe_osc_arguments(const OscArgs& args);

OscResult<boost::json::object> read_osc_json_payload(const OscArgs& args);
OscResult<boost::json::object> pin_osc_payload_id(const boost::json::value& payload, const std::string& id);
struct TimerPayload {
  boost::json::object definition;
  std::optional<boost::json::object> runtime;
};
OscResult<TimerPayload> split_timer_payload(const boost::json::value& payload);
OscResult<std::string> read_osc_visibility_arg(const OscArgs& args);
OscResult<ItemReference> resolve_item_reference(const OscArg& arg, bool index_form);

// "Expected N argument(s)".
std::string expected_arguments_text(std::size_t count);
// Decimal text of an integer-valued double saturated to int64.
std::string saturated_integer_text(double value);

}  // namespace wrenfold::osc
