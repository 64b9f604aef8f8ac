// The log of the scanned-script check and the image optimisation: every line of it carries the
// module's own target, so the application log tells them from the rest.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "app/logging/log_setup.hpp"

namespace wrenfold {

inline constexpr std::string_view kPdfOptimizationTarget = "app_lib::pdf_optimization";

inline std::shared_ptr<spdlog::logger> pdf_optimization_log() { return logging::target(kPdfOptimizationTarget); }

// The logical processors this process may run on (its CPU affinity, which `taskset` and
// container limits narrow); the machine's count when the affinity cannot be read, 0 when that
// is unknown too.
unsigned available_processors();

// An elapsed time as the log lines write it: in the largest unit of s, ms, µs and ns that keeps
// the whole part above zero, with two decimals rounded half up ("1.50ms", "12.35µs", "2.00s",
// "500.00ns"; a carry stays in the unit: "1000.00µs").
std::string debug_duration(std::chrono::nanoseconds elapsed);
inline std::string debug_duration_since(std::chrono::steady_clock::time_point start) {
  return debug_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start));
}

}  // namespace wrenfold
