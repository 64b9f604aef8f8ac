/*
 * Passes a parsed JSON value to the generic reader, which fills a V0_9_4 show document or returns
 * an error.
 */
#include "common/legacy/v0_9_4/show_file_reader.hpp"

#include "common/legacy/v0_9_4/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_9_4::ShowFile> deserialize_show_file_from_value_v0_9_4(const boost::json::value& value) {
  return read_value<v0_9_4::ShowFile>(value);
}

}  // namespace wrenfold::legacy
