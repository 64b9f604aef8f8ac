// Feeds arbitrary bytes to every change-block reader. No input may crash, hang or allocate
// without bound; a block that decodes must encode again and decode to the same changes.
#include <cstddef>
#include <cstdint>

#include "kelm/change_block/change_block.hpp"
#include "kelm/change_block/fuzz/fuzz_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelm;
  using fuzz::require;
  BytesView bytes(data, size);
  (void)read_block_range(bytes);
  auto header = read_block_header_with_arenas(bytes, nullptr);
  SimpleContainerTable table;
  auto changes = decode_block(bytes, table, nullptr);
  if (header.ok()) {
    for (Counter c : header->counters) {
      (void)lookup_counter_in_block(bytes, header->peer, c, nullptr);
      (void)lookup_counter_in_block(bytes, header->peer, c, &*header);
    }
  }
  if (!changes.ok()) return 0;
  require(header.ok());
  auto again = encode_change_block(*changes, table, false);
  if (!again.ok()) return 0;  // timestamps too far apart for 64-bit deltas
  auto back = decode_block(again->bytes, table, nullptr);
  require(back.ok() && back->size() == changes->size());
  for (std::size_t i = 0; i < changes->size(); ++i) require(changes_equal((*back)[i], (*changes)[i]));
  auto third = encode_change_block(*back, table, false);
  require(third.ok() && third->bytes == again->bytes);
  return 0;
}
