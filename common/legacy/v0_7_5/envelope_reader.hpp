// The envelope of a V0_7_5 file: the show document with the PDF, the backend data and
// the versions, read from an object by key or from an array of five elements by position.
#pragma once

#include <boost/json/value.hpp>

#include "common/legacy/v0_7_1/show_file_reader.hpp"
#include "common/showfile/envelope.hpp"

namespace wrenfold::legacy {

namespace v0_7_5 {
using EncodedWfxFile = wrenfold::EncodedWfxFile<v0_7_1::ShowFile, EnvelopeKeys::V0_7_5>;
}

ReadResult<v0_7_5::EncodedWfxFile> deserialize_encoded_wfx_file_v0_7_5(const boost::json::value& value);

}  // namespace wrenfold::legacy
