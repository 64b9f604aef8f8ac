#include "kelm/core/panic.hpp"

#include <cstdio>
#include <cstdlib>

namespace kelm {

void panic(std::string_view message) {
  std::fprintf(stderr, "kelm panic: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace kelm
