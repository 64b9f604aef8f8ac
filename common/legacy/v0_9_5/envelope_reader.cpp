/*
 * Passes a parsed JSON value to the generic reader, which fills the V0_9_5 envelope, show document
 * included, or returns an error.
 */
#include "common/legacy/v0_9_5/envelope_reader.hpp"

#include "common/legacy/v0_9_5/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_9_5::EncodedWfxFile> deserialize_encoded_wfx_file_v0_9_5(const boost::json::value& value) {
  return read_value<v0_9_5::EncodedWfxFile>(value);
}

}  // namespace wrenfold::legacy
