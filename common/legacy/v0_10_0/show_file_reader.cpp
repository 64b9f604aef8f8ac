/*
 * Reads the show document alone, without its envelope, through the generic reader and this
 * generation's records.
 */
#include "common/legacy/v0_10_0/show_file_reader.hpp"

#include "common/legacy/v0_10_0/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_10_0::ShowFile> deserialize_show_file_from_value_v0_10_0(const boost::json::value& value) {
  return read_value<v0_10_0::ShowFile>(value);
}

}  // namespace wrenfold::legacy
