// Decimal text to binary floating point, correctly rounded (to nearest, ties to even) and
// independent of the process locale: the desktop shell sets LC_NUMERIC from the environment, so
// strtod would read "120.5" as 120 under a comma-decimal locale. fast_float reads the digits (the
// WebAssembly toolchain's standard library has no floating-point std::from_chars); the grammar
// around it is ours.
//
//   read_f64("120.5") -> 120.5     read_f32("0.1") -> 0.1f     read_f64("1e400") -> inf
//   read_f64("-.5e1") -> -5.0      read_f64("1,5") -> nullopt  read_f64("") -> nullopt
//
// Accepted: an optional sign, digits with an optional decimal point (at least one digit in all)
// and an optional exponent ("e" or "E", optional sign, digits). Nothing else, no spaces, no
// "inf" or "nan": callers that take those words handle them. A value beyond the format's range
// reads as an infinity of its sign, one below half the least subnormal as zero.
#pragma once

#include <optional>
#include <string_view>

namespace base {

std::optional<double> read_f64(std::string_view text);
std::optional<float> read_f32(std::string_view text);

}  // namespace base
