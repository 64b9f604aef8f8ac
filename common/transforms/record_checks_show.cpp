// Verdicts of the show's own records: cues, categories, settings, timers, destinations.
#include <vector>

#include "common/cues/cue_category.hpp"
#include "common/cues/cue_extension.hpp"
#include "common/cues/cue_state.hpp"
#include "common/settings/network_destination.hpp"
#include "common/settings/show_file_settings.hpp"
#include "common/settings/timer_definition.hpp"
#include "common/transforms/record_checks.hpp"
#include "common/transforms/record_reads.hpp"

namespace wrenfold::transforms::records {

// Reads the value as a whole record and drops the result, keeping just success or the reader's
// error text. The signature matches RecordCheck, so this function can be passed to check_record or
// check_item_after_write.
Status read_cue_state(const boost::json::value& v) { return reads_as<CueState>(v); }
Status read_cue_category(const boost::json::value& v) { return reads_as<CueCategory>(v); }
Status read_timer_definition(const boost::json::value& v) { return reads_as<TimerDefinition>(v); }
Status read_network_destination(const boost::json::value& v) { return reads_as<NetworkDestination>(v); }
Status read_show_file_settings(const boost::json::value& v) { return reads_as<ShowFileSettings>(v); }
// The whole list is read as one value, so the caller gets a single verdict for it and not one per
// element.
Status read_cue_extensions(const boost::json::value& v) { return reads_as<std::vector<CueExtensionData>>(v); }
Status read_warning_types(const boost::json::value& v) { return reads_as<std::vector<WarningType>>(v); }
// Takes one bare value, where read_warning_types expects the list.
Status read_warning_type(const boost::json::value& v) { return reads_as<WarningType>(v); }

}  // namespace wrenfold::transforms::records
