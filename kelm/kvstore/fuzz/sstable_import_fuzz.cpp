// Key-value table bytes (snapshot sections): import with every check, then read everything back.
// A table that passes the deep check must be readable without any abort.
#include "kelm/kvstore/mem_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<const kelm::Bytes>(data, data + size);
  auto table = kelm::SsTable::import(bytes, true, true, kelm::SharedBlockCache::create());
  if (table) {
    auto it = kelm::table_range_iter(*table, kelm::KvBound::unbounded(), kelm::KvBound::unbounded(), true);
    while (auto item = it->next()) (void)kelm::table_get(**table, item->key);
    kelm::MemKvStore store;
    if (!store.import_bytes_verified(*bytes)) {
      store.set(kelm::as_bytes_view("k"), kelm::as_bytes_view("v"));
      (void)store.export_bytes();
      (void)store.len();
    }
  }
  // Shallow import (index checks only) must also refuse cleanly.
  (void)kelm::SsTable::import(bytes, false, false, kelm::SharedBlockCache::create());
  return 0;
}
