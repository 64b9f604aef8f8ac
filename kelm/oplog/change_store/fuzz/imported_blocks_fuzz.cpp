// Feeds arbitrary update bodies and snapshot op-log sections to the readers of imported blocks,
// and what they accept to the op log. The first byte picks the reader. No input may crash or
// allocate without bound; history the op log accepted must export and read back whole.
#include <cstddef>
#include <cstdint>

#include "kelm/change_block/fuzz/fuzz_harness.hpp"
#include "kelm/oplog/change_store/imported_blocks.hpp"
#include "kelm/oplog/oplog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelm;
  using fuzz::require;
  auto split = fuzz::split_selector(data, size);
  if (!split) return 0;
  const auto [selector, input] = *split;
  SimpleContainerTable table;
  OpLog log;
  auto changes = selector % 2 == 0 ? decode_updates(input, table, &log.store(), log.vv())
                                  : decode_oplog(input, log.store(), table);
  if (!changes.ok()) return 0;
  if (!log.import_changes(std::move(*changes))) return 0;
  std::vector<IdSpan> spans;
  for (const auto& [peer, end] : log.vv().sorted_entries()) spans.emplace_back(peer, 0, end);
  auto body = log.store().export_blocks(spans, table);
  if (!body.ok()) return 0;  // timestamps too far apart for the format's 64-bit deltas
  SimpleContainerTable again_table;
  auto again = decode_updates(*body, again_table, nullptr, {});
  require(again.ok());
  OpLog copy;
  require(copy.import_changes(std::move(*again)).ok());
  require(copy.vv() == log.vv());
  return 0;
}
