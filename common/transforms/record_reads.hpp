// Inside the record checks only: a record reader's verdict, and a record in its JSON form.
#pragma once

#include <utility>

#include "common/json/record_codec.hpp"
#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms::records {

template <class T>
Status reads_as(const boost::json::value& value) {
  auto read = json::read_json_value<T>(value);
  if (!read) return fail(std::move(read).error());
  return {};
}

// The value read as a T and written back, so it holds every field in the record's own form.
template <class T>
TransformResult normalized_as(const boost::json::value& value) {
  auto read = json::read_json_value<T>(value);
  if (!read) return fail(std::move(read).error());
  return json::value_as(*read);
}

}  // namespace wrenfold::transforms::records
