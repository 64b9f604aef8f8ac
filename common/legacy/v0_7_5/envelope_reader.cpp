/*
 * Reads the V0_7_5 envelope from an already parsed JSON value by passing it to read_value.
 */
#include "common/legacy/v0_7_5/envelope_reader.hpp"

#include "common/legacy/v0_7_1/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_7_5::EncodedWfxFile> deserialize_encoded_wfx_file_v0_7_5(const boost::json::value& value) {
  return read_value<v0_7_5::EncodedWfxFile>(value);
}

}  // namespace wrenfold::legacy
