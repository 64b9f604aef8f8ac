// Double-ended iterators over the key-value data: one table's range, several tables merged
// (newest wins), and the memory table merged over them (memory wins, tombstones skipped).
//
//   auto it = kelm::table_range_iter(table, kelm::KvBound::included(a), kelm::KvBound::unbounded(), true);
//   while (auto item = it->next()) use(item->key, item->value);
//   it->next_back();   // from the other end; the two ends never yield an item twice
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kelm/core/bytes.hpp"
#include "kelm/kvstore/sstable.hpp"

namespace kelm {

struct KvItem {
  Bytes key;
  Bytes value;  // empty: a tombstone
};

struct KvBound {
  enum class Kind { Included, Excluded, Unbounded };
  Kind kind = Kind::Unbounded;
  Bytes key;
  static KvBound included(BytesView k) { return KvBound{Kind::Included, Bytes(k.begin(), k.end())}; }
  static KvBound excluded(BytesView k) { return KvBound{Kind::Excluded, Bytes(k.begin(), k.end())}; }
  static KvBound unbounded() { return KvBound{}; }
};

class KvIterator {
 public:
  virtual ~KvIterator() = default;
  virtual std::optional<KvItem> next() = 0;
  virtual std::optional<KvItem> next_back() = 0;
};
using KvIteratorPtr = std::unique_ptr<KvIterator>;

KvIteratorPtr table_range_iter(const SsTablePtr& table, const KvBound& start, const KvBound& end, bool use_cache);
// Tables newest first; on equal keys the earlier iterator wins and the others drop the item.
KvIteratorPtr merge_iter(std::vector<KvIteratorPtr> newest_first, bool skip_empty);
// The memory table's range in place: the map must not change while the iterator lives.
KvIteratorPtr mem_range_iter(const std::map<Bytes, Bytes>& map, const KvBound& start, const KvBound& end);

}  // namespace kelm
