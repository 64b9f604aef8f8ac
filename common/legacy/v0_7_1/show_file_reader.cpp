/*
 * Both entry points run the same ShowFile codec: the V0_7_5 reader forwards to the V0_7_1 one, so
 * their results cannot differ.
 */
#include "common/legacy/v0_7_1/show_file_reader.hpp"

#include "common/legacy/v0_7_1/records.hpp"

namespace wrenfold::legacy {

ReadResult<v0_7_1::ShowFile> deserialize_show_file_from_value_v0_7_1(const boost::json::value& value) {
  return read_value<v0_7_1::ShowFile>(value);
}

ReadResult<v0_7_1::ShowFile> deserialize_show_file_from_value_v0_7_5(const boost::json::value& value) {
  return deserialize_show_file_from_value_v0_7_1(value);
}

}  // namespace wrenfold::legacy
