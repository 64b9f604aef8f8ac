#include "base/numbers/decimal_reader.hpp"

#include <fast_float/fast_float.h>

namespace base {
namespace {

template <class T>
std::optional<T> read_decimal(std::string_view text) {
  // fast_float takes a leading "-" only, and the words inf and nan: the sign is read here, and
  // the text after it must start as a number does.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) return std::nullopt;
  T value{};
  const char* end = text.data() + text.size();
  const auto read = fast_float::from_chars(text.data(), end, value, fast_float::chars_format::general);
  if (read.ec != std::errc() || read.ptr != end) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::optional<double> read_f64(std::string_view text) { return read_decimal<double>(text); }
std::optional<float> read_f32(std::string_view text) { return read_decimal<float>(text); }

}  // namespace base
