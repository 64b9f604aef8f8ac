// The check that handlers run before they delete a range: start + length must not wrap and,
// for deletions, must not pass the container's length. The refusal is OutOfBound whose info
// names the place of the check ("Position: kelm/…/x.cpp:42").
//
//   WF_TRY_VOID(KELM_CHECK_RANGE(pos, len, state.len()));
//   WF_TRY_VOID(KELM_CHECK_RANGE_OVERFLOW(pos, len, state.len()));   // overflow only
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

// A place in the source: the path from the source tree's kelm/ folder on, whatever folder the
// build ran in, the line and, when not 0, the column ("kelm/…/x.cpp:42:7").
inline std::string source_place(std::string_view file, int line, unsigned column = 0) {
  std::size_t at = file.rfind("/kelm/");
  if (at != std::string_view::npos) file.remove_prefix(at + 1);
  std::string place = std::string(file) + ":" + std::to_string(line);
  if (column != 0) place += ":" + std::to_string(column);
  return place;
}

inline std::string range_check_position(std::string_view file, int line) { return "Position: " + source_place(file, line); }

// A length of 0 is always accepted.
inline base::Result<void, KelmError> check_range(std::uint64_t start, std::uint64_t length, std::uint64_t current_len,
                                                 bool check_end, std::string_view file, int line) {
  if (length == 0) return {};
  std::uint64_t end = start + length;
  if (end < start) return base::Err(KelmError::out_of_bound(~std::uint64_t(0), current_len, range_check_position(file, line)));
  if (check_end && end > current_len) {
    return base::Err(KelmError::out_of_bound(end, current_len, range_check_position(file, line)));
  }
  return {};
}

}  // namespace kelm

#define KELM_CHECK_RANGE(start, length, current_len) ::kelm::check_range((start), (length), (current_len), true, __FILE__, __LINE__)
#define KELM_CHECK_RANGE_OVERFLOW(start, length, current_len) \
  ::kelm::check_range((start), (length), (current_len), false, __FILE__, __LINE__)
