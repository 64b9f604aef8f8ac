// The shape every show-state and session transform shares.
//
//   TransformResult r = dispatch_session_transform(std::move(state), "startTimer", args);
//   if (!r) report(r.error());        // the one error text, e.g. "startTime must be a number"
//   else state = std::move(*r);
//
// A transform takes the state over and returns it changed, or fails with one text and drops
// the state; a caller that needs the old value keeps its own duplicate.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "base/result.hpp"

namespace wrenfold::transforms {

// The positional arguments of one transform call.
using Arguments = boost::json::array;
using TransformResult = base::Result<boost::json::value, std::string>;
using Status = base::Result<void, std::string>;

inline base::Err<std::string> fail(std::string text) { return base::Err(std::move(text)); }

// The argument at an index, or nothing when the list is shorter.
inline const boost::json::value* argument_at(const Arguments& args, std::size_t index) {
  return index < args.size() ? &args[index] : nullptr;
}

// A transform's name and its positional arguments as help lists them ("username, widgetId").
struct TransformAction {
  std::string_view name;
  std::string_view arguments;
};

}  // namespace wrenfold::transforms
