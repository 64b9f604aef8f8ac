// The op log's size accounting: the number of ops in the kept history and an estimate of the
// memory the op log holds, which the document's memory report sums with the state's.
//
//   std::uint64_t ops = kelm::oplog_total_change_len(log.dag());
//   kelm::OpLogMemory m = kelm::oplog_estimate_memory(log, {&arena, [&] { return cache.estimate(); }});
//   m.total();
//
// Every sum and product saturates at the greatest 64-bit value.
#pragma once

#include <cstdint>
#include <functional>

#include "kelm/arena/shared_arena.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

// Ops the graph holds beyond the start of a trimmed history.
std::uint64_t oplog_total_change_len(const ChangeDag& dag);

struct OpLogMemory {
  std::uint64_t dag = 0;             // nodes, version vectors and frontiers of the graph
  std::uint64_t arena = 0;
  std::uint64_t change_blocks = 0;
  std::uint64_t kv_footprint = 0;    // what the change store's key-value table holds
  std::uint64_t op_count = 0;        // the op log's own count of ops
  std::uint64_t history_cache = 0;
  std::uint64_t kv_extra = 0;        // storage the table keeps outside memory
  std::uint64_t total() const;
};

// The parts of a document the op log shares but does not own.
struct OpLogMemorySources {
  const SharedArena* arena = nullptr;
  std::function<std::uint64_t()> history_cache;
};

// 128 per change, 40 per op and what each op's content holds beyond its record.
std::uint64_t parsed_changes_memory(const std::vector<Change>& changes);
// 200 per block plus its parsed changes and its estimate, plus its encoded bytes.
std::uint64_t change_block_memory(const ChangesBlock& block);

OpLogMemory oplog_estimate_memory(const OpLog& oplog, const OpLogMemorySources& sources);

}  // namespace kelm
