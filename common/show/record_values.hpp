// Named writers of the small show records and enumerations into generic JSON values, the ones
// show_file_to_value and its kin use field by field. Every key is written, null standing for
// nothing; floats are held as their double widening, unsigned integers as uint64, and a signed
// display time as uint64 when it is not negative and as int64 when it is.
//
//   page_point_to_value({0.1f, 2, 3})           {"x":0.10000000149011612,"y":2.0,"page":3}
//   cue_destination_to_value(std::nullopt)      null
//   cue_category_visibility_to_value(CueCategoryVisibility::hidden)   "hidden"
#pragma once

#include <optional>

#include <boost/json/value.hpp>

#include "common/cues/cue_category.hpp"
#include "common/cues/cue_extension.hpp"
#include "common/cues/cue_state.hpp"
#include "common/cues/page_point.hpp"
#include "common/views/performance_layout.hpp"
#include "common/views/view_settings.hpp"

namespace wrenfold {

boost::json::value page_point_to_value(const PagePoint& point);
boost::json::value cue_destination_to_value(const std::optional<CueDestination>& destination);
boost::json::value cue_category_settings_to_value(const CueCategorySettings& settings);
boost::json::value flag_extension_to_value(const FlagExtensionData& flag);
boost::json::value timer_extension_to_value(const TimerExtensionData& timer);
boost::json::value osc_extension_to_value(const OscExtensionData& osc);
boost::json::value clock_extension_to_value(const ClockExtensionData& clock);
boost::json::value cue_extension_to_value(const CueExtensionData& extension);
boost::json::value stopwatch_data_to_value(const StopwatchData& stopwatch);
boost::json::value timer_command_to_value(TimerCommand command);
boost::json::value warning_type_to_value(WarningType warning);
boost::json::value cue_category_visibility_to_value(CueCategoryVisibility visibility);

}  // namespace wrenfold
