/*
 * Counts the processors open to the caller and formats elapsed times for the log, in integer
 * arithmetic so that halves round exactly.
 */
#include "app/pdf/jobs/pdf_log.hpp"

#include <sched.h>

#include <cstdint>
#include <thread>

namespace wrenfold {

unsigned available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::thread::hardware_concurrency();
}

std::string debug_duration(std::chrono::nanoseconds elapsed) {
  const std::uint64_t total = elapsed.count() < 0 ? 0 : static_cast<std::uint64_t>(elapsed.count());
  const std::uint64_t secs = total / 1'000'000'000, nanos = total % 1'000'000'000;
  // divisor is the place value of the next decimal: 12'345 ns gives whole 12, fraction 345 and
  // divisor 100, then the digits 3 and 4 with 5 left over and divisor 1.
  std::uint64_t whole = nanos, fraction = 0, divisor = 1;
  const char* unit = "ns";
  if (secs > 0) whole = secs, fraction = nanos, divisor = 100'000'000, unit = "s";
  else if (nanos >= 1'000'000) whole = nanos / 1'000'000, fraction = nanos % 1'000'000, divisor = 100'000, unit = "ms";
  else if (nanos >= 1'000) whole = nanos / 1'000, fraction = nanos % 1'000, divisor = 100, unit = "\u00b5s";
  char digits[2] = {'0', '0'};
  for (char& digit : digits) {
    if (fraction == 0) break;
    digit = static_cast<char>('0' + fraction / divisor);
    fraction %= divisor;
    divisor /= 10;
  }
  // divisor is now a tenth of the second decimal's place, so five of it make half: the 5 left from
  // 12'345 turns 12.34 into 12.35.
  if (fraction > 0 && fraction >= divisor * 5) {  // round half up, carrying into the whole part
    bool carry = true;
    for (int k = 1; carry && k >= 0; --k) {
      if (digits[k] < '9') ++digits[k], carry = false;
      else digits[k] = '0';
    }
    if (carry) ++whole;
  }
  return std::to_string(whole) + "." + std::string(digits, 2) + unit;
}

}  // namespace wrenfold
