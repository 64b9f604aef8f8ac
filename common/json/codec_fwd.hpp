// Declares the JSON entry points of a record type in its header, without pulling in the readers:
//
//   struct PagePoint { ... };
//   WF_JSON_DECLARE(PagePoint)
//
// declares, in the record's namespace, read_json(json::TextIn, T&), read_json(json::ValueIn, T&),
// write_json(json::JsonWriter&, const T&) and to_json_value(const T&). The .cpp defines them,
// usually with WF_JSON_RECORD or WF_JSON_ENUM (record_codec.hpp). Callers then use the
// templates of record_codec.hpp: read_json_text<T>(text), read_json_value<T>(value),
// write_json_text(record) and to_json_value(record).
#pragma once

#include <boost/json/fwd.hpp>

#include "common/json/json_error.hpp"

namespace wrenfold::json {
class TextIn;
class ValueIn;
class JsonWriter;
}  // namespace wrenfold::json

#define WF_JSON_DECLARE(Type)                                         \
  ::wrenfold::json::JsonStatus read_json(::wrenfold::json::TextIn in, Type& out);  \
  ::wrenfold::json::JsonStatus read_json(::wrenfold::json::ValueIn in, Type& out); \
  void write_json(::wrenfold::json::JsonWriter& w, const Type& v);   \
  ::boost::json::value to_json_value(const Type& v);
