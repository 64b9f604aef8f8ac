/*
 * Reads a V0_9_3 show document from parsed JSON, driven by the field tables of records.hpp.
 */
#include "common/legacy/v0_9_3/show_file_reader.hpp"

#include "common/legacy/v0_9_3/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_9_3::ShowFile> deserialize_show_file_from_value_v0_9_3(const boost::json::value& value) {
  return read_value<v0_9_3::ShowFile>(value);
}

}  // namespace wrenfold::legacy
