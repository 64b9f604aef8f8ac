/*
 * Writes a double or float as the shortest decimal text that reads back as the same value. {fmt}
 * picks the digits of the absolute value, which are split into a digit string and a power of ten
 * and then laid out afresh. The sign bypasses the split and is put back by the layout.
 */
#include "base/numbers/number_text.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace base {
namespace {

// Splits {fmt}'s shortest round-trip text ("0.001", "1.5e-07", "1e+20", "123") into digits
// and exponent.
ShortestDecimal decompose(const std::string& text) {
  ShortestDecimal d;
  std::size_t e = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, e);
  if (e != std::string::npos) {
    const char* first = text.data() + e + 1;
    // std::from_chars rejects a leading plus sign.
    if (*first == '+') ++first;
    std::from_chars(first, text.data() + text.size(), d.exponent);
  }
  std::size_t point = mantissa.find('.');
  if (point != std::string::npos) {
    // Dropping the point scales the digits up, so "1.5e-07" becomes 15 with exponent -8.
    d.exponent -= static_cast<int>(mantissa.size() - point - 1);
    d.digits = mantissa.substr(0, point) + mantissa.substr(point + 1);
  } else {
    d.digits = mantissa;
  }
  const std::size_t first = d.digits.find_first_not_of('0');
  d.digits = first == std::string::npos ? "0" : d.digits.substr(first);
  // Moves trailing zeros into the exponent, 100 becoming 1 with exponent 2; a lone "0" stays.
  while (d.digits.size() > 1 && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  return d;
}

// Lays out digits x 10^exponent: plain with a decimal point while the number has at most
// `max_integer_digits` integer digits and fewer than `max_leading_zeros` zeros after the
// point, in exponent form otherwise.
std::string layout(bool negative, const ShortestDecimal& d, int max_integer_digits, int max_leading_zeros) {
  const int length = static_cast<int>(d.digits.size());
  const int k = d.exponent;
  const int kk = length + k;  // 10^(kk-1) <= |value| < 10^kk
  std::string out = negative ? "-" : "";
  if (d.digits == "0") return out + "0.0";
  if (k >= 0 && kk <= max_integer_digits) {
    out += d.digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= max_integer_digits) {
    out += d.digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -max_leading_zeros && kk <= 0) {
    // For 0.001, digits "1" and k = -3 give kk = -2, hence two zeros after the point.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += d.digits;
  } else {
    out += d.digits[0];
    if (length > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    // One digit stands before the point, so 15 with exponent -8 has kk = -6 and prints as 1.5e-7.
    out += std::to_string(kk - 1);
  }
  return out;
}

}  // namespace

ShortestDecimal shortest_decimal(double value) { return decompose(fmt::format("{}", std::fabs(value))); }
// Stays in float: widened to double, 0.1f would need many more digits.
ShortestDecimal shortest_decimal(float value) { return decompose(fmt::format("{}", std::fabs(value))); }

// signbit also catches negative zero, giving "-0.0". With these limits 1e15 is written out in full
// and 1e16 takes exponent form.
std::string shortest_f64_text(double value) { return layout(std::signbit(value), shortest_decimal(value), 16, 5); }
std::string shortest_f32_text(float value) { return layout(std::signbit(value), shortest_decimal(value), 13, 6); }

}  // namespace base
