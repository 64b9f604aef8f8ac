// The show records' readers as the transforms use them: does a JSON value read as the record
// type, and if not, the reader's description of the first mismatch. Only verdicts and the
// records' default values cross this line; the readers themselves are the show model's.
#pragma once

#include <boost/json/value.hpp>

#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms::records {

Status read_cue_state(const boost::json::value& value);
Status read_cue_category(const boost::json::value& value);
Status read_timer_definition(const boost::json::value& value);
Status read_network_destination(const boost::json::value& value);
Status read_show_file_settings(const boost::json::value& value);
Status read_cue_extensions(const boost::json::value& value);  // an array of CueExtensionData
Status read_warning_types(const boost::json::value& value);   // an array of WarningType
Status read_warning_type(const boost::json::value& value);

}  // namespace wrenfold::transforms::records
