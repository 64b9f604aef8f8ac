// Compact-serialized bytes from stored states and blocks: the first byte picks a reader
// program, the rest is read with it; no input may abort, and what reads back writes back the same.
#include <cstdlib>

#include "kelm/state_codec/block_envelope.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kelm::CompactReader in(kelm::BytesView(data + 1, size - 1));
  if (data[0] % 2 == 0) {
    auto block = kelm::read_block_envelope(in);
    if (block) {
      kelm::Bytes out;
      kelm::write_block_envelope(*block, out);
      if (out.size() != kelm::block_envelope_size(*block)) std::abort();
      kelm::CompactReader again(out);
      auto back = kelm::read_block_envelope(again);
      if (!back || back->numbers != block->numbers || again.remaining() != 0) std::abort();
    }
    return 0;
  }
  // A stream of typed fields, the type of each chosen by the field before it.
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
