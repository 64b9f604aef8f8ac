// Any bytes given as a trace file are refused or replayed, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/editing_trace/editing_trace.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto trace = wrenfold::parse_editing_trace(std::string(reinterpret_cast<const char*>(data), size));
  if (trace.ok() && trace->patches.size() < 10000) (void)wrenfold::replay_editing_trace(*trace);
  return 0;
}
