// The random source of a tree state's key jitter: the ChaCha stream generator with 12 rounds,
// its 32-byte key expanded from a 64-bit seed by the PCG32 step, block counter and stream 0.
// Two generators from one seed draw the same words, so replicas stay reproducible in tests.
#pragma once

#include <array>
#include <cstdint>

namespace kelm {

class JitterRng {
 public:
  explicit JitterRng(std::uint64_t seed);

  std::uint32_t next_u32();
  // One jitter byte: the low 8 bits of one output word.
  std::uint8_t next_byte() { return static_cast<std::uint8_t>(next_u32()); }

 private:
  void refill();

  std::array<std::uint32_t, 8> key_{};
  std::uint64_t block_counter_ = 0;
  std::array<std::uint32_t, 64> buffer_{};  // four blocks at a time
  std::size_t used_ = 64;
};

}  // namespace kelm
