// The envelope of a V0_9_5 file: the show document with the PDF, the backend data and
// the versions, read from an object by key or from an array of five elements by position.
#pragma once

#include <boost/json/value.hpp>

#include "common/legacy/v0_9_5/show_file_reader.hpp"
#include "common/showfile/envelope.hpp"

namespace wrenfold::legacy {

namespace v0_9_5 {
using EncodedWfxFile = wrenfold::EncodedWfxFile<v0_9_5::ShowFile, EnvelopeKeys::Camel>;
}

ReadResult<v0_9_5::EncodedWfxFile> deserialize_encoded_wfx_file_v0_9_5(const boost::json::value& value);

}  // namespace wrenfold::legacy
