/*
 * Prints the failure to standard error and aborts; panic_eq only composes its text and hands it to
 * panic.
 */
#include "kelm/core/panic.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelm {

void panic(std::string_view message) {
  // The explicit length is needed because a string_view need not end in NUL.
  std::fprintf(stderr, "kelm panic: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

void panic_eq(std::string_view message, std::string_view left, std::string_view right) {
  std::string text = "assertion `left == right` failed";
  if (!message.empty()) text.append(": ").append(message);
  text.append("\n  left: ").append(left).append("\n right: ").append(right);
  panic(text);
}

}  // namespace kelm
