/*
 * Reads a V0_9_2 show document from parsed JSON, using the field tables of records.hpp.
 */
#include "common/legacy/v0_9_2/show_file_reader.hpp"

#include "common/legacy/v0_9_2/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_9_2::ShowFile> deserialize_show_file_from_value_v0_9_2(const boost::json::value& value) {
  return read_value<v0_9_2::ShowFile>(value);
}

}  // namespace wrenfold::legacy
