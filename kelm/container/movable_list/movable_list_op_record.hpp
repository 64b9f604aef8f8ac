// The transaction's record of a local movable-list op, checked against the state right after
// the op and completed from it: which elements a deletion took, or which element an op at a
// user index touched.
//
//   kelm::MovableListOpRecord rec = kelm::MovableListOpRecord::deleted_range(p, n);
//   bool keep = kelm::movable_list_check_op_record(state, rec);
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "kelm/container/movable_list/movable_list_state.hpp"

namespace kelm {

struct MovableListOpRecord {
  enum class Kind : std::uint8_t { DeletedRange = 1, Unchecked = 2, ElementAt = 3, ElementAtTarget = 4 };
  Kind kind = Kind::Unchecked;
  std::uint32_t index = 0;  // the user index p, i or j
  std::uint32_t count = 0;  // DeletedRange
  std::unordered_set<CompactIdLp, CompactIdLpHash> ids;  // DeletedRange: filled by the check
  std::vector<CompactIdLp> named;                       // ElementAt*: the elements the op named
  std::vector<MovableListElemView> entries;             // ElementAt*: filled by the check

  static MovableListOpRecord deleted_range(std::uint32_t p, std::uint32_t n);
  static MovableListOpRecord element_at(Kind kind, std::uint32_t i, std::vector<CompactIdLp> named);
};

// Reads the state, never changes it; false when the transaction should drop the record.
bool movable_list_check_op_record(const MovableListState& state, MovableListOpRecord& record);

}  // namespace kelm
