// Number text of the compact JSON writers and of error descriptions, written through {fmt}
// (never the process locale):
//
//   shortest_f32_text(0.1f)  -> "0.1"      shortest_f64_text(0.1f) -> "0.10000000149011612"
//   shortest_f64_text(1.0)   -> "1.0"      shortest_f64_text(1e20) -> "1e20"
//
// The digits are the shortest that read back as the same value; the layout puts a decimal point
// (".0" on integral values) on numbers of moderate size and an exponent ("1.5e-7", "1e20") on
// the others, so the text always reads back as a floating-point number. Values must be finite.
#pragma once

#include <string>

namespace base {

// The shortest digits of a finite value's magnitude that read back as the same value, without
// leading or trailing zeros ("0" for zero), and the power of ten of the last digit:
// |value| = digits x 10^exponent.
struct ShortestDecimal {
  std::string digits;
  int exponent = 0;
};
ShortestDecimal shortest_decimal(double value);
ShortestDecimal shortest_decimal(float value);

std::string shortest_f64_text(double value);
std::string shortest_f32_text(float value);

}  // namespace base
