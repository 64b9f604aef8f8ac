/*
 * Generates byte-string keys that sort between two given keys. The before, after and between steps
 * work on raw bytes and return a part without its terminator; the new_between functions append
 * 0x80, and random bytes if asked, to turn the part into a key. A part on its own may sort on the
 * wrong side of a bound, and the terminator is what puts it right. Runs of n keys come from
 * repeated bisection with the same single-key functions, and a missing result at any step makes
 * the whole run fail.
 */
#include "kelm/fractional_index/fractional_index.hpp"

#include "kelm/fractional_index/jitter_rng.hpp"

namespace kelm {
namespace {

constexpr std::uint8_t kTerm = FractionalIndex::kTerminator;

// The step at the first position p where the upper key's byte is greater.
KeyBytes between_at(const KeyBytes& lower, const KeyBytes& upper, std::size_t p,
                    std::size_t extra_capacity) {
  unsigned d = static_cast<unsigned>(upper[p]) - lower[p];
  // With a gap of two or more, a middle byte fits: 10 and 15 (hex) differ by 5, so the new byte is
  // 10 + 2 = 12.
  if (d > 1) {
    KeyBytes out(lower.begin(), lower.begin() + static_cast<std::ptrdiff_t>(p + 1));
    out.back() = static_cast<std::uint8_t>(out.back() + d / 2);
    return out;
  }
  // Neighbouring bytes leave no room at p, so lower's byte stays, which keeps the key below upper,
  // and the rest is raised above lower's tail. For 8180 and 8280 the tail 80 becomes 81, giving
  // the key 818180.
  KeyBytes tail(lower.begin() + static_cast<std::ptrdiff_t>(p + 1), lower.end());
  KeyBytes after = fractional_index_after(tail);
  KeyBytes out;
  out.reserve(p + 1 + after.size() + extra_capacity);
  out.assign(lower.begin(), lower.begin() + static_cast<std::ptrdiff_t>(p + 1));
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

KeyBytes concat(const KeyBytes& head, std::size_t head_len, const KeyBytes& tail,
                std::size_t extra_capacity) {
  KeyBytes out;
  out.reserve(head_len + tail.size() + extra_capacity);
  out.assign(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(head_len));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// The generated part between the bounds; `open_default` asks for the empty part when neither
// bound is given (jitter), otherwise that case is left to the caller.
std::optional<KeyBytes> generated_part(const OptKey& lower, const OptKey& upper,
                                       std::size_t extra_capacity) {
  if (lower && upper) return fractional_index_between(lower->bytes(), upper->bytes(), extra_capacity);
  if (lower) return fractional_index_after(lower->bytes());
  if (upper) return fractional_index_before(upper->bytes());
  return KeyBytes{};
}

template <class Gen>
bool fill_between(const OptKey& lower, const OptKey& upper, std::size_t n,
                  std::vector<FractionalIndex>& out, Gen& generate) {
  if (n == 0) return true;
  OptKey mid = generate(lower, upper);
  if (!mid) return false;
  if (n == 1) {
    out.push_back(*mid);
    return true;
  }
  // Left half, middle, right half are appended in that order, so out is ascending without a sort.
  // With n = 4 that is 2 keys, the middle one, then 1; halving keeps recursion depth, and so key
  // growth, logarithmic in n. On failure out may hold some keys, and generate_n drops them.
  std::size_t left = n / 2;
  if (!fill_between(lower, mid, left, out, generate)) return false;
  out.push_back(*mid);
  std::size_t right = n - left - 1;
  return right == 0 || fill_between(mid, upper, right, out, generate);
}

template <class Gen>
std::optional<std::vector<FractionalIndex>> generate_n(const OptKey& lower, const OptKey& upper,
                                                       std::size_t n, Gen generate) {
  std::vector<FractionalIndex> out;
  // A request for zero keys gives an empty list before the bounds are compared, even if they are
  // out of order.
  if (n == 0) return out;
  if (lower && upper && !(*lower < *upper)) return std::nullopt;
  out.reserve(n);
  if (!fill_between(lower, upper, n, out, generate)) return std::nullopt;
  return out;
}

}  // namespace

FractionalIndex FractionalIndex::default_key() {
  // Built once, on first use, then shared by the keys returned here; this works because the bytes
  // are const.
  static const auto shared = std::make_shared<const std::vector<std::uint8_t>>(1, kTerm);
  return FractionalIndex(shared);
}

FractionalIndex FractionalIndex::from_bytes(std::vector<std::uint8_t> bytes) {
  return FractionalIndex(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

FractionalIndex FractionalIndex::from_unterminated(std::vector<std::uint8_t> bytes) {
  bytes.push_back(kTerm);
  return from_bytes(std::move(bytes));
}

std::string FractionalIndex::to_string() const {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes_->size() * 2);
  for (std::uint8_t b : *bytes_) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Leading zeros cannot be lowered and are kept. A byte above 80 is cut off, since the terminator
// in its place is already smaller: 8180 gives an empty part, so the key 80. A byte from 01 to 80
// is lowered by one: 80 gives 7F, so the key 7F80.
std::optional<KeyBytes> fractional_index_before(const KeyBytes& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] > kTerm) return KeyBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(i));
    if (bytes[i] != 0) {
      KeyBytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(i + 1));
      out.back() = static_cast<std::uint8_t>(out.back() - 1);
      return out;
    }
  }
  return std::nullopt;
}

// Mirror of the step before: a byte below 80 is cut off because the terminator exceeds it, and
// another is raised by one, so 80 gives 81 and the key 8180. FF cannot be raised and is skipped.
KeyBytes fractional_index_after(const KeyBytes& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] < kTerm) return KeyBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(i));
    if (bytes[i] != 255) {
      KeyBytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(i + 1));
      out.back() = static_cast<std::uint8_t>(out.back() + 1);
      return out;
    }
  }
  // Empty input or a run of FF comes back unchanged; the appended terminator makes the key longer,
  // hence greater.
  return bytes;
}

std::optional<KeyBytes> fractional_index_between(const KeyBytes& lower, const KeyBytes& upper,
                                                 std::size_t extra_capacity) {
  // Also keeps m - 1 below from wrapping around at zero.
  if (lower.empty() || upper.empty()) return std::nullopt;
  std::size_t m = std::min(lower.size(), upper.size());
  std::size_t k = m - 1;
  for (std::size_t i = 0; i < k; ++i) {
    if (upper[i] > lower[i]) return between_at(lower, upper, i, extra_capacity);
    if (upper[i] < lower[i]) return std::nullopt;
  }
  if (lower.size() == upper.size()) {
    if (lower[k] < upper[k]) return between_at(lower, upper, k, extra_capacity);
    return std::nullopt;
  }
  if (lower.size() > upper.size()) {
    // An equal byte here means upper is a prefix of lower and so sorts first, which puts the
    // bounds out of order.
    if (lower[k] >= upper[k]) return std::nullopt;
    KeyBytes tail(lower.begin() + static_cast<std::ptrdiff_t>(m), lower.end());
    return concat(lower, m, fractional_index_after(tail), extra_capacity);
  }
  if (upper[k] < lower[k]) return std::nullopt;
  KeyBytes tail(upper.begin() + static_cast<std::ptrdiff_t>(m), upper.end());
  // Keeping upper's first m bytes and lowering its tail stays above lower, by a greater byte or by
  // being longer: 80 and 8180 give 817F, so the key 817F80. An all-zero tail cannot be lowered, so
  // the gap at byte k is tried next; if that byte is equal too, no key is given.
  if (auto before = fractional_index_before(tail)) return concat(upper, m, *before, extra_capacity);
  if (lower[k] < upper[k]) return between_at(lower, upper, k, extra_capacity);
  return std::nullopt;
}

OptKey fractional_index_new_between(const OptKey& lower, const OptKey& upper) {
  if (!lower && !upper) return FractionalIndex::default_key();
  std::optional<KeyBytes> part = generated_part(lower, upper, 1);
  if (!part) return std::nullopt;
  return FractionalIndex::from_unterminated(std::move(*part));
}

OptKey fractional_index_new_between_with_jitter(const OptKey& lower, const OptKey& upper,
                                                JitterRng& rng, std::uint8_t jitter) {
  std::optional<KeyBytes> part = generated_part(lower, upper, std::size_t{jitter} + 1);
  if (!part) return std::nullopt;
  part->reserve(part->size() + 1 + jitter);
  part->push_back(kTerm);
  // These bytes cannot move the key past a bound, because the order against both is settled at or
  // before the terminator.
  for (unsigned i = 0; i < jitter; ++i) part->push_back(rng.next_byte());
  return FractionalIndex::from_bytes(std::move(*part));
}

std::optional<std::vector<FractionalIndex>> fractional_index_generate_n(const OptKey& lower,
                                                                        const OptKey& upper,
                                                                        std::size_t n) {
  return generate_n(lower, upper, n, fractional_index_new_between);
}

std::optional<std::vector<FractionalIndex>> fractional_index_generate_n_with_jitter(
    const OptKey& lower, const OptKey& upper, std::size_t n, JitterRng& rng, std::uint8_t jitter) {
  // The generator is captured by reference, so its state moves on from key to key. A middle key
  // draws its bytes before the keys on either side, so draws do not follow the output order.
  return generate_n(lower, upper, n, [&](const OptKey& l, const OptKey& u) {
    return fractional_index_new_between_with_jitter(l, u, rng, jitter);
  });
}

}  // namespace kelm
