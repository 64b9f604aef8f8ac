/*
 * Reads a whole envelope by handing the parsed value to the generic reader, instantiated for this
 * generation's envelope type.
 */
#include "common/legacy/v0_10_0/envelope_reader.hpp"

#include "common/legacy/v0_10_0/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_10_0::EncodedWfxFile> deserialize_encoded_wfx_file_v0_10_0(const boost::json::value& value) {
  return read_value<v0_10_0::EncodedWfxFile>(value);
}

}  // namespace wrenfold::legacy
