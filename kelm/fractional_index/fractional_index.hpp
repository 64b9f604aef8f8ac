// Position keys that order the children of one tree node: byte strings compared as unsigned
// bytes, between any two of which a new key can be generated without renumbering the others.
//
//   auto a = kelm::FractionalIndex::default_key();           // 80
//   auto b = kelm::fractional_index_new_between(a, std::nullopt);   // 8180
//   auto c = kelm::fractional_index_new_between(a, *b);      // 817F80
//
// Every generated key ends its generated part with the terminator byte 0x80; jitter bytes may
// follow it. Keys are immutable and share their bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelm {

class JitterRng;

class FractionalIndex {
 public:
  static constexpr std::uint8_t kTerminator = 0x80;

  // The shared single-byte key 80; every call hands out the same bytes.
  static FractionalIndex default_key();
  // Wraps stored bytes unchanged (decoders).
  static FractionalIndex from_bytes(std::vector<std::uint8_t> bytes);
  // Appends the terminator, then wraps.
  static FractionalIndex from_unterminated(std::vector<std::uint8_t> bytes);

  const std::vector<std::uint8_t>& bytes() const { return *bytes_; }
  bool shares_bytes_with(const FractionalIndex& other) const { return bytes_ == other.bytes_; }
  // Upper-case hexadecimal, two digits a byte, no separators.
  std::string to_string() const;

  friend bool operator==(const FractionalIndex& a, const FractionalIndex& b) {
    return a.bytes_ == b.bytes_ || *a.bytes_ == *b.bytes_;
  }
  friend bool operator!=(const FractionalIndex& a, const FractionalIndex& b) { return !(a == b); }
  friend bool operator<(const FractionalIndex& a, const FractionalIndex& b) {
    return *a.bytes_ < *b.bytes_;  // lexicographic on unsigned bytes; a prefix sorts first
  }
  friend bool operator>(const FractionalIndex& a, const FractionalIndex& b) { return b < a; }
  friend bool operator<=(const FractionalIndex& a, const FractionalIndex& b) { return !(b < a); }
  friend bool operator>=(const FractionalIndex& a, const FractionalIndex& b) { return !(a < b); }

 private:
  explicit FractionalIndex(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
      : bytes_(std::move(bytes)) {}
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

using KeyBytes = std::vector<std::uint8_t>;
using OptKey = std::optional<FractionalIndex>;

// Building blocks on raw bytes; no terminator is appended. `before` of bytes without a non-zero
// byte has no answer and gives nothing; `between` of an empty input gives nothing.
std::optional<KeyBytes> fractional_index_before(const KeyBytes& bytes);
KeyBytes fractional_index_after(const KeyBytes& bytes);
std::optional<KeyBytes> fractional_index_between(const KeyBytes& lower, const KeyBytes& upper,
                                                 std::size_t extra_capacity);

// A key strictly between the bounds (an absent bound leaves that side open), or nothing.
OptKey fractional_index_new_between(const OptKey& lower, const OptKey& upper);
// As above with `jitter` random bytes after the terminator; with neither bound the generated
// part is empty, so the key is 80 followed by the random bytes.
OptKey fractional_index_new_between_with_jitter(const OptKey& lower, const OptKey& upper,
                                                JitterRng& rng, std::uint8_t jitter);

// n ascending keys strictly between the bounds by balanced bisection; nothing when both bounds
// are given out of order or equal, or when some bisection finds no room (an upper key that is
// the lower key followed only by zero bytes).
std::optional<std::vector<FractionalIndex>> fractional_index_generate_n(const OptKey& lower,
                                                                        const OptKey& upper,
                                                                        std::size_t n);
std::optional<std::vector<FractionalIndex>> fractional_index_generate_n_with_jitter(
    const OptKey& lower, const OptKey& upper, std::size_t n, JitterRng& rng, std::uint8_t jitter);

}  // namespace kelm
