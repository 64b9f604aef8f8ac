/*
 * Reads the V0_8_5 envelope from an already parsed JSON value; read_value does the field checks.
 */
#include "common/legacy/v0_8_5/envelope_reader.hpp"

#include "common/legacy/v0_8_5/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_8_5::EncodedWfxFile> deserialize_encoded_wfx_file_v0_8_5(const boost::json::value& value) {
  return read_value<v0_8_5::EncodedWfxFile>(value);
}

}  // namespace wrenfold::legacy
