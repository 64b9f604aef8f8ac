/*
 * Builds the display text of an error, adding the position only when known.
 */
#include "common/json/json_error.hpp"

namespace wrenfold::json {

std::string JsonError::text() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace wrenfold::json
