// A show read straight from any JSON text (as the core reads the show out of its CRDT document).
#include <cstddef>
#include <cstdint>

#include "common/json/record_fuzz_check.hpp"
#include "common/show/show_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wrenfold::json::check_record_text<wrenfold::ShowFile>({reinterpret_cast<const char*>(data), size});
  return 0;
}
