// Entry reader of the V0_10_0 and V0_10_1 show document (`showFile` of the envelope).
#pragma once

#include <boost/json/value.hpp>

#include "common/legacy/engine/read_error.hpp"
#include "common/legacy/v0_10_0/types.hpp"

namespace wrenfold::legacy {

ReadResult<v0_10_0::ShowFile> deserialize_show_file_from_value_v0_10_0(const boost::json::value& value);

}  // namespace wrenfold::legacy
