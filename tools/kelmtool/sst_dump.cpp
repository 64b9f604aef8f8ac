// kelmtool sst-dump FILE: a key-value table's blocks and entries, keys and values in hex.
#include <iostream>

#include "kelm/kvstore/sstable.hpp"
#include "kelm/kvstore/table_walk.hpp"
#include "tools/cli/command_registry.hpp"
#include "tools/kelmtool/input_limits.hpp"

namespace {

int sst_dump(const std::vector<std::string>& args) {
  if (args.size() != 1) return tools::usage_error("sst-dump");
  auto contents = tools::read_input_file(args[0], kelmtool::kTableLimit);
  if (!contents) return tools::file_error("sst-dump", args[0], contents.error());
  auto bytes = std::make_shared<const kelm::Bytes>(contents->begin(), contents->end());
  contents->clear();
  contents->shrink_to_fit();
  auto table = kelm::SsTable::import(bytes, /*deep_check=*/true, /*verify_checksums=*/true,
                                     kelm::SharedBlockCache::with_max_bytes(0));
  if (!table) return tools::file_error("sst-dump", args[0], table.error().to_string());
  const auto& t = *table.value();
  std::cout << "blocks: " << t.block_count() << "\n";
  // Blocks are decoded one at a time and dropped, and a large value is only streamed for its
  // first bytes and its length: the dump holds little more than the table itself.
  auto walked = kelm::walk_table_entries(
      t, 32,
      [&](std::size_t i, std::size_t entries) {
        const auto& meta = t.metas()[i];
        std::cout << "block " << i << ": offset " << meta.offset << ", " << (meta.is_large ? "large" : "normal")
                  << ", " << (meta.compression == kelm::CompressionType::LZ4 ? "LZ4" : "None") << ", " << entries
                  << (entries == 1 ? " entry" : " entries") << ", stored " << t.read_stored_block(i).size()
                  << " bytes\n";
      },
      [](const kelm::WalkedEntry& entry) {
        std::cout << "  " << kelm::to_hex(entry.key) << " = ";
        // Long values show their first 32 bytes and their length.
        if (entry.len > 32) {
          std::cout << kelm::to_hex(entry.head) << "... (" << entry.len << " bytes)\n";
        } else {
          std::cout << kelm::to_hex(entry.head) << "\n";
        }
      });
  if (!walked) return tools::file_error("sst-dump", args[0], walked.error().to_string());
  return 0;
}

tools::Subcommand sst_dump_cmd{{"sst-dump", "FILE", "list a key-value table's blocks and entries (hex)",
                       "FILE is read up to " + tools::size_text(kelmtool::kTableLimit) +
                           "; every block is checked before anything is listed.",
                       sst_dump}};

}  // namespace
