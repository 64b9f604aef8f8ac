// Entry readers of the V0_7_1 and V0_7_5 show documents (`show_file` of the envelope).
#pragma once

#include <boost/json/value.hpp>

#include "common/legacy/engine/read_error.hpp"
#include "common/legacy/v0_7_1/types.hpp"

namespace wrenfold::legacy {

ReadResult<v0_7_1::ShowFile> deserialize_show_file_from_value_v0_7_1(const boost::json::value& value);
// V0_7_5 has no show document of its own: it is the V0_7_1 one, read the same way.
ReadResult<v0_7_1::ShowFile> deserialize_show_file_from_value_v0_7_5(const boost::json::value& value);

}  // namespace wrenfold::legacy
