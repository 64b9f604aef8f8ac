// Number text of the compact writer and of error descriptions.
//
//   shortest_f32_text(0.1f)  -> "0.1"      shortest_f64_text(0.1f) -> "0.10000000149011612"
//   shortest_f64_text(1.0)   -> "1.0"      shortest_f64_text(1e20) -> "1e20"
//
// The digits are the shortest that read back as the same value; the layout puts a decimal point
// (".0" on integral values) on numbers of moderate size and an exponent ("1.5e-7", "1e20") on
// the others, so the text always reads back as a floating-point number. Values must be finite.
#pragma once

#include <string>

namespace wrenfold::json {

std::string shortest_f64_text(double value);
std::string shortest_f32_text(float value);

}  // namespace wrenfold::json
