// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include "kelm/wasm/js_bytes.hpp"

#include <emscripten/emscripten.h>

// Addresses arrive as signed 32-bit numbers: ">>> 0" keeps those past 2 GB (the bench module may
// grow to 4 GB).
// clang-format off
EM_JS(emscripten::EM_VAL, kelm_js_bytes_copy_out, (const std::uint8_t* data, std::size_t size), {
  const start = data >>> 0;
  return Emval.toHandle(HEAPU8.slice(start, start + (size >>> 0)));
});
EM_JS(std::size_t, kelm_js_bytes_length, (emscripten::EM_VAL array), {
  return Number(Emval.toValue(array).length) >>> 0;
});
EM_JS(void, kelm_js_bytes_copy_in, (emscripten::EM_VAL array, std::uint8_t* out), {
  HEAPU8.set(Emval.toValue(array), out >>> 0);
});
// clang-format on

namespace kelm {

emscripten::val to_js_bytes(BytesView bytes) {
  return emscripten::val::take_ownership(kelm_js_bytes_copy_out(bytes.data(), bytes.size()));
}

Bytes from_js_bytes(const emscripten::val& array) {
  Bytes out(kelm_js_bytes_length(array.as_handle()));
  if (!out.empty()) kelm_js_bytes_copy_in(array.as_handle(), out.data());
  return out;
}

}  // namespace kelm

#endif  // __EMSCRIPTEN__
