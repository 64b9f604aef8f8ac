// JsonError: the one error of the JSON layer, a message and (for JSON text) its position.
//
//   JsonResult<ShowFile> r = ...;
//   if (!r) log(r.error().text());   // "missing field `cues` at line 1 column 2"
//
// Errors raised while reading a JSON value carry no position. Errors raised while reading JSON
// text get the reader's position attached as they leave the innermost value or container that
// has a position to give (see TextReader::fix_position); text() then appends
// " at line {} column {}".
#pragma once

#include <cstddef>
#include <string>

#include "base/result.hpp"

namespace wrenfold::json {

struct JsonError {
  std::string message;
  std::size_t line = 0;  // 0 while the error has no position
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  std::string text() const;
};

template <class T>
using JsonResult = base::Result<T, JsonError>;
using JsonStatus = base::Result<void, JsonError>;

inline base::Err<JsonError> fail(std::string message) { return base::Err(JsonError{std::move(message)}); }

}  // namespace wrenfold::json
