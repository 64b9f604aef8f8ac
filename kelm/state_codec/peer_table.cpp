/*
 * Stores peer ids once in a table and resolves the indexes that refer to them, checking stored
 * numbers before they are used. The caller's prefix starts each error message, so the same checks
 * serve several state decoders.
 */
#include "kelm/state_codec/peer_table.hpp"

#include <string>

namespace kelm {

void write_peer_table(Bytes& out, const std::vector<PeerID>& peers) {
  write_uleb128(out, peers.size());
  for (PeerID p : peers) write_u64_le(out, p);
}

KelmError state_decode_error(std::string_view prefix, std::string_view suffix) {
  return KelmError::decode_error(std::string(prefix) + std::string(suffix));
}

base::Result<std::vector<PeerID>, KelmError> read_peer_table(CompactReader& in, std::string_view prefix) {
  auto count = in.read_u64();
  if (!count) return base::Err(state_decode_error(prefix, ": invalid peer table length"));
  // Must come before the multiplication below: 2^61 * 8 is 2^64, which would wrap to 0 and pass
  // the length check.
  if (*count >= (std::uint64_t(1) << 61)) return base::Err(KelmError::decode_error_peer_table_overflow(prefix));
  // Bounds the count by the bytes present, so the reserve cannot be inflated by a false count and
  // the read_fixed that follows has enough input.
  if (*count * 8 > in.remaining()) return base::Err(state_decode_error(prefix, ": truncated peer table"));
  auto raw = in.read_fixed(*count * 8);
  std::vector<PeerID> peers;
  peers.reserve(static_cast<std::size_t>(*count));
  for (std::size_t i = 0; i < static_cast<std::size_t>(*count); ++i) peers.push_back(load_u64_le(raw->data() + 8 * i));
  return peers;
}

base::Result<PeerID, KelmError> peer_at(const std::vector<PeerID>& peers, std::uint64_t index,
                                        std::string_view prefix) {
  if (index >= peers.size()) return base::Err(state_decode_error(prefix, ": peer index out of range"));
  return peers[static_cast<std::size_t>(index)];
}

base::Result<Lamport, KelmError> decode_state_lamport(std::int32_t counter, std::int32_t offset,
                                                      std::string_view prefix) {
  if (counter < 0) return base::Err(state_decode_error(prefix, ": negative counter"));
  // Added in 64 bits so the sum itself cannot overflow. Counter 5 with offset -7 gives -2 and is
  // refused as a negative lamport.
  std::int64_t sum = std::int64_t(counter) + std::int64_t(offset);
  if (sum > INT32_MAX || sum < INT32_MIN) return base::Err(KelmError::decode_error_lamport_overflow(prefix));
  if (sum < 0) return base::Err(state_decode_error(prefix, ": negative lamport"));
  return static_cast<Lamport>(sum);
}

}  // namespace kelm
