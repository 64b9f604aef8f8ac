/*
 * Expands a 64-bit seed into eight key words once, then serves 32-bit words from a 64-word buffer
 * that is rebuilt when it runs out. Because used_ starts at 64, the first draw already fills the
 * buffer.
 */
#include "kelm/fractional_index/jitter_rng.hpp"

namespace kelm {
namespace {

std::uint32_t rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
std::uint32_t rotr(std::uint32_t v, unsigned n) {
  // Zero needs its own case below, since shifting a 32-bit value left by 32 is undefined.
  n &= 31;
  return n == 0 ? v : (v >> n) | (v << (32 - n));
}

void quarter(std::array<std::uint32_t, 16>& s, int a, int b, int c, int d) {
  s[a] += s[b]; s[d] = rotl(s[d] ^ s[a], 16);
  s[c] += s[d]; s[b] = rotl(s[b] ^ s[c], 12);
  s[a] += s[b]; s[d] = rotl(s[d] ^ s[a], 8);
  s[c] += s[d]; s[b] = rotl(s[b] ^ s[c], 7);
}

}  // namespace

JitterRng::JitterRng(std::uint64_t seed) {
  std::uint64_t state = seed;
  for (auto& word : key_) {
    state = state * 0x5851F42D4C957F2DULL + 0xA17654E46FBE17F3ULL;
    auto x = static_cast<std::uint32_t>((state >> 45) ^ (state >> 27));
    word = rotr(x, static_cast<unsigned>(state >> 59));
  }
}

void JitterRng::refill() {
  for (int block = 0; block < 4; ++block) {
    std::array<std::uint32_t, 16> input = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i) input[4 + i] = key_[i];
    input[12] = static_cast<std::uint32_t>(block_counter_);
    input[13] = static_cast<std::uint32_t>(block_counter_ >> 32);
    input[14] = 0;  // stream number 0
    input[15] = 0;
    std::array<std::uint32_t, 16> s = input;
    // Each pass mixes the four columns, then the four diagonals, so six passes make 12 rounds.
    for (int round = 0; round < 6; ++round) {
      quarter(s, 0, 4, 8, 12); quarter(s, 1, 5, 9, 13);
      quarter(s, 2, 6, 10, 14); quarter(s, 3, 7, 11, 15);
      quarter(s, 0, 5, 10, 15); quarter(s, 1, 6, 11, 12);
      quarter(s, 2, 7, 8, 13); quarter(s, 3, 4, 9, 14);
    }
    for (int i = 0; i < 16; ++i) buffer_[static_cast<std::size_t>(block * 16 + i)] = s[i] + input[i];
    // The counter runs on across refills: the first uses blocks 0 to 3, the second 4 to 7, so
    // blocks do not repeat.
    ++block_counter_;
  }
  used_ = 0;
}

std::uint32_t JitterRng::next_u32() {
  if (used_ >= buffer_.size()) refill();
  return buffer_[used_++];
}

}  // namespace kelm
