/*
 * Reads a V0_8_5 show document from parsed JSON, following the field tables of records.hpp.
 */
#include "common/legacy/v0_8_5/show_file_reader.hpp"

#include "common/legacy/v0_8_5/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_8_5::ShowFile> deserialize_show_file_from_value_v0_8_5(const boost::json::value& value) {
  return read_value<v0_8_5::ShowFile>(value);
}

}  // namespace wrenfold::legacy
