// The envelope of a V0_10_0 or V0_10_1 file: the show document with the PDF, the backend data and
// the versions, read from an object by key or from an array of five elements by position.
#pragma once

#include <boost/json/value.hpp>

#include "common/legacy/v0_10_0/show_file_reader.hpp"
#include "common/showfile/envelope.hpp"

namespace wrenfold::legacy {

namespace v0_10_0 {
using EncodedWfxFile = wrenfold::EncodedWfxFile<v0_10_0::ShowFile, EnvelopeKeys::Camel>;
}

ReadResult<v0_10_0::EncodedWfxFile> deserialize_encoded_wfx_file_v0_10_0(const boost::json::value& value);

}  // namespace wrenfold::legacy
