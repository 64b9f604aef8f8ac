// Control addresses that drive the document window (go, back, undo, redo, save, reset show,
// zoom, pages, scrolling, go to cue, adding a cue) turned into the payload of the event
// "osc_ui_behavior".
//
//   handle_osc_ui_behavior({"/wrenfold/page/up", {Int 3}}, read_show)
//     -> {"behavior":"previousPage","steps":3}
//
// Page moves are clamped to kMaxPageSteps steps, so a huge count cannot tie up the window.
#pragma once

#include <functional>
#include <optional>

#include <boost/json/object.hpp>

#include "app/osc/api/osc_arguments.hpp"
#include "common/show/show_file.hpp"

namespace wrenfold::osc {

inline constexpr std::uint64_t kMaxPageSteps = 10000;

// Not a UI behaviour (nothing), an error text, or the payload.
using UiBehaviorOutcome = std::optional<OscResult<boost::json::object>>;
using ShowReader = std::function<OscResult<ShowFile>()>;

UiBehaviorOutcome handle_osc_ui_behavior(const OscMessage& message, const ShowReader& read_show);

OscResult<std::string> read_cue_number_arg(const OscArg& arg);
OscResult<std::uint64_t> read_page_number_arg(const OscArgs& args);
OscResult<boost::json::object> page_step_payload(std::string_view behaviour, std::int64_t count);

}  // namespace wrenfold::osc
