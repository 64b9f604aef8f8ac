/*
 * Gives each small show record or enumeration a function with its own name that returns its JSON
 * value. Nearly all forward to the to_json_value overload picked by the argument type, so the
 * format itself is decided by the codec of that type and a change there shows through here.
 */
#include "common/show/record_values.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold {

boost::json::value page_point_to_value(const PagePoint& point) { return to_json_value(point); }
boost::json::value cue_destination_to_value(const std::optional<CueDestination>& destination) {
  // An optional is not a record itself, so it goes through the generic value_as, which handles the
  // empty case as well as the contained destination.
  return json::value_as(destination);
}
boost::json::value cue_category_settings_to_value(const CueCategorySettings& settings) { return to_json_value(settings); }
boost::json::value flag_extension_to_value(const FlagExtensionData& flag) { return to_json_value(flag); }
boost::json::value timer_extension_to_value(const TimerExtensionData& timer) { return to_json_value(timer); }
boost::json::value osc_extension_to_value(const OscExtensionData& osc) { return to_json_value(osc); }
boost::json::value clock_extension_to_value(const ClockExtensionData& clock) { return to_json_value(clock); }
boost::json::value cue_extension_to_value(const CueExtensionData& extension) { return to_json_value(extension); }
boost::json::value stopwatch_data_to_value(const StopwatchData& stopwatch) { return to_json_value(stopwatch); }
boost::json::value timer_command_to_value(TimerCommand command) { return to_json_value(command); }
boost::json::value warning_type_to_value(WarningType warning) { return to_json_value(warning); }
boost::json::value cue_category_visibility_to_value(CueCategoryVisibility visibility) {
  return to_json_value(visibility);
}

}  // namespace wrenfold
