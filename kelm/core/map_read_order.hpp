// MapReadOrder: the order in which a map value iterates when it is built as every reader of a
// container builds it (a fresh map reserved for its size, filled in ascending key order), found
// without building it.
//
//   kelm::MapReadOrder order;
//   for (std::uint32_t i : order.of(sorted_keys)) read(sorted_keys[i]);
//
// Both standard libraries we build with keep a hash map's entries in one list: a key whose
// bucket is empty goes to the front of the list, any other to the front of its bucket's run,
// and a reserved map never rehashes while it fills. So the built map shows its buckets newest
// first, and each bucket's keys newest first. The bucket count for the size is asked of a real
// map once per size; a test holds the order to the one a built map shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelm {

class MapReadOrder {
 public:
  // Indexes into `keys` (ascending, distinct) in the order the built map iterates; valid until
  // the next call.
  const std::vector<std::uint32_t>& of(std::span<const std::string_view> keys);

 private:
  std::size_t bucket_count_for(std::size_t size);

  std::vector<std::size_t> bucket_counts_;  // by size, 0 until asked
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> bucket_of_;
  std::vector<std::uint32_t> newest_in_bucket_;
  std::vector<std::uint32_t> older_in_bucket_;
};

}  // namespace kelm
