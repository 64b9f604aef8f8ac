// The log of the scanned-script check and the image optimisation: every line of it carries the
// module's own target, so the application log tells them from the rest.
#pragma once

#include <memory>
#include <string_view>

#include <spdlog/logger.h>

#include "app/logging/log_setup.hpp"

namespace wrenfold {

inline constexpr std::string_view kPdfOptimizationTarget = "app_lib::pdf_optimization";

inline std::shared_ptr<spdlog::logger> pdf_optimization_log() { return logging::target(kPdfOptimizationTarget); }

}  // namespace wrenfold
