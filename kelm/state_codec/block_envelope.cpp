/*
 * Writes, measures and reads the envelope by walking the same two arrays in the same order, so the
 * three functions must change together.
 */
#include "kelm/state_codec/block_envelope.hpp"

#include <string>

namespace kelm {

void write_block_envelope(const BlockEnvelope& block, Bytes& out) {
  out.reserve(out.size() + block_envelope_size(block));
  for (std::uint32_t n : block.numbers) write_leb128_u64(out, n);
  for (BytesView section : block.sections) write_leb128_prefixed_bytes(out, section);
}

// Must match the writer byte for byte: 300 takes 2 bytes and an empty section takes 1 for its zero
// length, so an all-zero envelope takes 5 + 8 = 13.
std::size_t block_envelope_size(const BlockEnvelope& block) {
  std::size_t size = 0;
  for (std::uint32_t n : block.numbers) size += leb128_len(n);
  for (BytesView section : block.sections) size += leb128_len(section.size()) + section.size();
  return size;
}

base::Result<BlockEnvelope, CompactError> read_block_envelope(CompactReader& in) {
  BlockEnvelope block;
  // Iterating by reference fills the arrays in place; the first failed read abandons the block.
  for (std::uint32_t& n : block.numbers) {
    WF_TRY(n, in.read_u32());
  }
  for (BytesView& section : block.sections) {
    WF_TRY(section, in.read_bytes());
  }
  return block;
}

KelmError lamport_length_error(CompactError error) {
  return KelmError::decode_error("Failed to read lamport length: " + std::string(compact_error_text(error)));
}

KelmError redact_style_values_error() {
  return KelmError::decode_error("Redact dead style values failed: invalid text value");
}

}  // namespace kelm
