// Entry reader of the V0_9_5 show document (`showFile` of the envelope).
#pragma once

#include <boost/json/value.hpp>

#include "common/legacy/engine/read_error.hpp"
#include "common/legacy/v0_9_5/types.hpp"

namespace wrenfold::legacy {

ReadResult<v0_9_5::ShowFile> deserialize_show_file_from_value_v0_9_5(const boost::json::value& value);

}  // namespace wrenfold::legacy
