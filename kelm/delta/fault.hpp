// Broken invariants of the delta machinery stop the operation; they are never input errors.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kelm {

inline constexpr const char* kUnreachableText = "internal error: entered unreachable code";

[[noreturn]] inline void delta_fault(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

}  // namespace kelm
