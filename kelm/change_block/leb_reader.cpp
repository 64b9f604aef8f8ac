/*
 * Decodes unsigned LEB128 numbers seven bits at a time, low bits first, and tells input that runs
 * out from a number that is too long.
 */
#include "kelm/change_block/leb_reader.hpp"

namespace kelm {

base::Result<std::uint64_t, LebFault> read_leb_bounded(ByteReader& in, int max_bytes, std::uint8_t last_max) {
  std::uint64_t value = 0;
  for (int i = 0; i < max_bytes; ++i) {
    auto byte = in.read_u8();
    if (!byte) return base::Err(LebFault::EndOfInput);
    if (i == max_bytes - 1 && *byte > last_max) return base::Err(LebFault::TooLong);
    value |= std::uint64_t(*byte & 0x7F) << (7 * i);
    if ((*byte & 0x80) == 0) return value;
  }
  return base::Err(LebFault::TooLong);
}

base::Result<std::uint64_t, LebFault> read_leb_u64_skipping(ByteReader& in) {
  std::uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    auto byte = in.read_u8();
    if (!byte) return base::Err(LebFault::EndOfInput);
    // Byte ten supplies only bit 63 (7 * 9), so a value above 1 overflows; the remaining
    // continuation bytes are read first, because running out there must be reported as EndOfInput.
    if (i == 9 && *byte > 1) {
      std::uint8_t b = *byte;
      while (b & 0x80) {
        auto next = in.read_u8();
        if (!next) return base::Err(LebFault::EndOfInput);
        b = *next;
      }
      return base::Err(LebFault::TooLong);
    }
    value |= std::uint64_t(*byte & 0x7F) << (7 * i);
    if ((*byte & 0x80) == 0) return value;
  }
  return base::Err(LebFault::TooLong);
}

}  // namespace kelm
