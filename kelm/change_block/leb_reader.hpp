// LEB128 readers that tell an input ending inside a number from a number that is too long, so
// that each block reader can report its own text for either.
#pragma once

#include <cstdint>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"

namespace kelm {

enum class LebFault { EndOfInput, TooLong };

// At most max_bytes bytes, the last of them at most last_max (continuation bit included).
base::Result<std::uint64_t, LebFault> read_leb_bounded(ByteReader& in, int max_bytes, std::uint8_t last_max);

// A 64-bit number; a too-long one whose continuation bytes run to the end of the input counts
// as ending inside the number.
base::Result<std::uint64_t, LebFault> read_leb_u64_skipping(ByteReader& in);

}  // namespace kelm
