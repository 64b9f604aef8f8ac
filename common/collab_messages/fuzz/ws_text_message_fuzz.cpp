// Whatever text a collaboration peer sends in a text frame.
#include <cstddef>
#include <cstdint>

#include "common/collab_messages/ws_text_message.hpp"
#include "common/json/record_fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wrenfold::json::check_record_text<wrenfold::WsTextMessage>({reinterpret_cast<const char*>(data), size});
  return 0;
}
