// The change-block envelope in the compact format: the block's five 32-bit numbers
// (counter_start, counter_len, lamport_start, lamport_len, n_changes) as LEB128, then its eight
// byte sections (header, change-meta, container, keys, positions, ops, delete-ids, values), each
// with its LEB128 length. Nothing else: no count, names or tags.
//
//   kelm::Bytes out;
//   kelm::write_block_envelope(block, out);      // block_envelope_size(block) bytes
//   kelm::CompactReader in(out);
//   auto back = kelm::read_block_envelope(in);   // sections borrow from `out`
#pragma once

#include <array>
#include <cstdint>

#include "base/result.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/state_codec/compact_format.hpp"

namespace kelm {

struct BlockEnvelope {
  std::array<std::uint32_t, 5> numbers{};
  std::array<BytesView, 8> sections{};
};

void write_block_envelope(const BlockEnvelope& block, Bytes& out);
std::size_t block_envelope_size(const BlockEnvelope& block);
// Bytes after the values section are left unread.
base::Result<BlockEnvelope, CompactError> read_block_envelope(CompactReader& in);

// "Failed to read lamport length: " + the read error's text (the block header reader's error).
KelmError lamport_length_error(CompactError error);
// "Redact dead style values failed: invalid text value" (the rich-text state's error).
KelmError redact_style_values_error();

}  // namespace kelm
