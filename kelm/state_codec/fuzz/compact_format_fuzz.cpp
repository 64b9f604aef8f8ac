// Compact-serialized bytes from stored states: a stream of typed fields, the type of each
// chosen by the byte before it; no input may abort, hang or read past its end.
#include <cstdlib>

#include "kelm/state_codec/compact_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelm::CompactReader in(kelm::BytesView(data, size));
  for (int steps = 0; steps < 4096 && in.remaining() > 0; ++steps) {
    auto tag = in.read_u8();
    if (!tag) return 0;
    bool ok = true;
    switch (*tag % 10) {
      case 0: ok = in.read_u64().ok(); break;
      case 1: ok = in.read_u32().ok(); break;
      case 2: ok = in.read_i64().ok(); break;
      case 3: ok = in.read_i32().ok(); break;
      case 4: ok = in.read_bool().ok(); break;
      case 5: ok = in.read_f64().ok(); break;
      case 6: ok = in.read_interned_string().ok(); break;
      case 7: ok = in.read_option_tag().ok(); break;
      case 8: ok = in.read_enum_index().ok(); break;
      case 9: ok = in.read_i128().ok(); break;
    }
    if (!ok) return 0;
  }
  return 0;
}
