/*
 * Passes a parsed JSON value to the generic reader, which fills a V0_9_6 show document or returns
 * an error.
 */
#include "common/legacy/v0_9_6/show_file_reader.hpp"

#include "common/legacy/v0_9_6/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_9_6::ShowFile> deserialize_show_file_from_value_v0_9_6(const boost::json::value& value) {
  return read_value<v0_9_6::ShowFile>(value);
}

}  // namespace wrenfold::legacy
