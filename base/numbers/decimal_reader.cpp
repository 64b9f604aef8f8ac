#include "base/numbers/decimal_reader.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace base {
namespace {

// A double needs at most 767 significant digits to be rounded right; digits past these are
// folded into one non-zero digit below the kept ones, which rounds the same way.
constexpr std::size_t kMaxDigits = 800;
// Exponents are clamped here while being read; anything this large is out of range anyway.
constexpr long long kExponentClamp = 1000000000;

struct DecimalText {
  bool negative = false;
  std::string digits;      // significant digits without leading zeros; empty for zero
  long long exponent = 0;  // value = digits x 10^exponent
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<DecimalText> parse(std::string_view t) {
  DecimalText d;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.negative = t[i++] == '-';
  std::size_t seen = 0;
  bool dropped_non_zero = false;
  const auto take = [&](char c, bool fraction) {
    ++seen;
    if (d.digits.empty() && c == '0') {
      if (fraction) --d.exponent;
    } else if (d.digits.size() < kMaxDigits) {
      d.digits.push_back(c);
      if (fraction) --d.exponent;
    } else {
      dropped_non_zero = dropped_non_zero || c != '0';
      if (!fraction) ++d.exponent;
    }
  };
  while (i < t.size() && is_digit(t[i])) take(t[i++], false);
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) take(t[i++], true);
  }
  if (seen == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size() || !is_digit(t[i])) return std::nullopt;
    long long e = 0;
    while (i < t.size() && is_digit(t[i])) e = std::min(kExponentClamp, e * 10 + (t[i++] - '0'));
    d.exponent += negative ? -e : e;
  }
  if (i != t.size()) return std::nullopt;
  if (dropped_non_zero) {
    d.digits.push_back('1');
    --d.exponent;
  }
  return d;
}

// Unsigned integer of any size, little-endian 32-bit words, with the few operations the exact
// conversion needs.
class BigInt {
 public:
  explicit BigInt(std::uint32_t v) { if (v != 0) w_.push_back(v); }

  void multiply_add(std::uint32_t m, std::uint32_t a) {
    std::uint64_t carry = a;
    for (auto& x : w_) {
      const std::uint64_t v = std::uint64_t{x} * m + carry;
      x = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) w_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiply_pow10(long long n) {
    for (; n >= 9; n -= 9) multiply_add(1000000000u, 0);
    static constexpr std::uint32_t kSmall[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (n > 0) multiply_add(kSmall[n], 0);
  }

  void shift_left(std::size_t bits) {
    if (w_.empty() || bits == 0) return;
    const std::size_t words = bits / 32, rest = bits % 32;
    if (rest != 0) {
      std::uint32_t carry = 0;
      for (auto& x : w_) {
        const std::uint32_t next = x >> (32 - rest);
        x = (x << rest) | carry;
        carry = next;
      }
      if (carry != 0) w_.push_back(carry);
    }
    w_.insert(w_.begin(), words, 0);
  }

  long long bit_length() const {
    if (w_.empty()) return 0;
    long long bits = static_cast<long long>(w_.size() - 1) * 32;
    for (std::uint32_t top = w_.back(); top != 0; top >>= 1) ++bits;
    return bits;
  }

  bool is_zero() const { return w_.empty(); }

  friend bool operator<(const BigInt& a, const BigInt& b) {
    if (a.w_.size() != b.w_.size()) return a.w_.size() < b.w_.size();
    for (std::size_t i = a.w_.size(); i-- > 0;) {
      if (a.w_[i] != b.w_[i]) return a.w_[i] < b.w_[i];
    }
    return false;
  }

  // *this -= b, where b <= *this.
  void subtract(const BigInt& b) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < w_.size(); ++i) {
      std::int64_t v = std::int64_t{w_[i]} - borrow - (i < b.w_.size() ? std::int64_t{b.w_[i]} : 0);
      borrow = v < 0 ? 1 : 0;
      if (v < 0) v += std::int64_t{1} << 32;
      w_[i] = static_cast<std::uint32_t>(v);
    }
    while (!w_.empty() && w_.back() == 0) w_.pop_back();
  }

 private:
  std::vector<std::uint32_t> w_;
};

struct Format {
  int precision;         // significand bits, the hidden one included
  int min_unit;          // power of two of the least subnormal's unit
  int max_unit;          // power of two of the largest finite value's last significand bit
  long long max_digits;  // values of at least 10^max_digits are beyond the range
  long long min_digits;  // values below 10^min_digits round to zero
};
constexpr Format kF64{53, -1074, 971, 309, -324};
constexpr Format kF32{24, -149, 104, 39, -46};

// The magnitude of d in the format, as significand x 2^unit; an infinity is reported with
// unit > max_unit.
struct Rounded {
  std::uint64_t significand = 0;
  int unit = 0;
  bool infinite = false;
};

Rounded round_exactly(const DecimalText& d, const Format& f) {
  const long long magnitude = static_cast<long long>(d.digits.size()) + d.exponent;  // value < 10^magnitude
  if (magnitude - 1 >= f.max_digits) return {0, 0, true};
  if (magnitude <= f.min_digits) return {0, 0, false};
  BigInt a(0), b(1);
  for (std::size_t i = 0; i < d.digits.size();) {
    std::uint32_t chunk = 0, scale = 1;
    for (int k = 0; k < 9 && i < d.digits.size(); ++k, ++i) chunk = chunk * 10 + static_cast<std::uint32_t>(d.digits[i] - '0'), scale *= 10;
    a.multiply_add(scale, chunk);
  }
  if (d.exponent >= 0) a.multiply_pow10(d.exponent);
  else b.multiply_pow10(-d.exponent);
  // Scale so that 1 <= a/b < 2, with value = a/b x 2^e.
  long long e = a.bit_length() - b.bit_length();
  if (e < 0) a.shift_left(static_cast<std::size_t>(-e));
  else b.shift_left(static_cast<std::size_t>(e));
  if (a < b) {
    a.shift_left(1);
    --e;
  }
  // precision + 1 quotient bits: the significand and one rounding bit; the remainder is sticky.
  std::uint64_t q = 0;
  for (int i = 0; i <= f.precision; ++i) {
    q <<= 1;
    if (!(a < b)) {
      a.subtract(b);
      q |= 1;
    }
    a.shift_left(1);
  }
  const long long q_unit = e - f.precision;
  const long long unit = std::max<long long>(q_unit + 1, f.min_unit);
  const long long drop = unit - q_unit;  // >= 1
  const std::uint64_t significand = drop >= 64 ? 0 : q >> drop;
  const bool half = drop - 1 < 64 && ((q >> (drop - 1)) & 1) != 0;
  const std::uint64_t below = drop - 1 >= 64 ? q : q & ((std::uint64_t{1} << (drop - 1)) - 1);
  Rounded r{significand, static_cast<int>(unit), false};
  if (half && (below != 0 || !a.is_zero() || (r.significand & 1) != 0)) ++r.significand;
  if (r.significand == std::uint64_t{1} << f.precision) {
    r.significand >>= 1;
    ++r.unit;
  }
  r.infinite = r.unit > f.max_unit;
  return r;
}

std::uint64_t small_value(const std::string& digits) {
  std::uint64_t v = 0;
  for (char c : digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  return v;
}

constexpr double kPow10F64[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr float kPow10F32[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// `exact_digits` digits and the powers of ten up to `pow10` are exact in T, so on those one IEEE
// operation rounds the value correctly; the rest goes the exact way.
template <class T, std::size_t N>
std::optional<T> read_decimal(std::string_view text, const Format& format, std::size_t exact_digits,
                              const T (&pow10)[N]) {
  const auto d = parse(text);
  if (!d) return std::nullopt;
  constexpr long long kMaxPower = static_cast<long long>(N) - 1;
  T v;
  if (d->digits.empty()) {
    v = T(0);
  } else if (d->digits.size() <= exact_digits && d->exponent >= -kMaxPower && d->exponent <= kMaxPower) {
    const T m = static_cast<T>(small_value(d->digits));
    v = d->exponent >= 0 ? m * pow10[d->exponent] : m / pow10[-d->exponent];
  } else {
    const Rounded r = round_exactly(*d, format);
    v = r.infinite ? std::numeric_limits<T>::infinity() : std::ldexp(static_cast<T>(r.significand), r.unit);
  }
  return d->negative ? -v : v;
}

}  // namespace

std::optional<double> read_f64(std::string_view text) { return read_decimal<double>(text, kF64, 15, kPow10F64); }
std::optional<float> read_f32(std::string_view text) { return read_decimal<float>(text, kF32, 7, kPow10F32); }

}  // namespace base
