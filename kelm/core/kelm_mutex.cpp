/*
 * Identifies live threads by the address of a thread-local byte, and turns a poisoned lock into a
 * panic.
 */
#include "kelm/core/kelm_mutex.hpp"

#include <string>

#include "kelm/core/panic.hpp"

namespace kelm {

std::uintptr_t current_thread_token() {
  thread_local const char slot = 0;
  return reinterpret_cast<std::uintptr_t>(&slot);
}

void panic_poisoned_lock(std::string_view kind) { panic("poisoned " + std::string(kind)); }

}  // namespace kelm
