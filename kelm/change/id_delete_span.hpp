// IdDeleteSpan: a run of list deletions as the delete op stores it, and the test whether the
// next deletion extends it (typing Delete repeatedly deletes forwards at one position,
// Backspace deletes backwards with falling positions; each direction merges into one span).
#pragma once

#include <cstdint>

#include "kelm/core/ids.hpp"

namespace kelm {

struct IdDeleteSpan {
  ID id_start;
  std::int64_t pos = 0;
  // > 0: forwards from pos; < 0: |signed_len| elements ending at pos; ±1 for one element.
  std::int64_t signed_len = 0;
};

// Whether b, which directly follows a, deletes the run of ids that continues a's in a's direction.
bool can_merge(const IdDeleteSpan& a, const IdDeleteSpan& b);

}  // namespace kelm
