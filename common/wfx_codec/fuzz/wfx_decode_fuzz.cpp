// Show-file text from disk: decoding (every schema version, migration, fix-ups, reference
// repair, base64) never aborts; a decoded show written again decodes to the same show, and
// repairing it once more changes nothing.
#include <cstdlib>
#include <string_view>

#include "common/repair/reference_repair.hpp"
#include "common/wfx_codec/wfx_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto decoded = wrenfold::decode_wfx_text(text);
  if (!decoded) return 0;
  auto again = wrenfold::decode_wfx_text(wrenfold::encode_wfx_text(*decoded, "fuzz"));
  if (!again || !(again->show_file == decoded->show_file) || !(again->pdf == decoded->pdf)) std::abort();
  if (wrenfold::sanitize_references_with_report(again->show_file)) std::abort();
  return 0;
}
