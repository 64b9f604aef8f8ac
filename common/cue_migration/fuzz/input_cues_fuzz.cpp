// Any bytes handed to the cue migration as its cue list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/cue_migration/input_cue.hpp"
#include "common/json/record_fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wrenfold::json::check_record_text<std::vector<wrenfold::InputCue>>({reinterpret_cast<const char*>(data), size});
  return 0;
}
