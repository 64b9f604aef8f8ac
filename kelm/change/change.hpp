// Changes: the ops of one commit (or one imported run) of one peer, with their causal deps.
//
//   kelm::Change c;
//   c.id = {7, 10}; c.lamport = 20; c.deps = kelm::Frontiers(kelm::ID{7, 9});
//   c.ops.push_back(op);
//   kelm::Change tail = kelm::change_slice(c, 1, kelm::atom_len(c));  // id 11@7, deps {10@7}
//   kelm::change_can_merge_right(last, next, /*merge_interval=*/1000);
//
// The ops are contiguous in counter space, starting at id.counter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelm/change/op.hpp"
#include "kelm/version/frontiers.hpp"

namespace kelm {

struct Change {
  ID id;
  Lamport lamport = 0;
  Frontiers deps;
  std::int64_t timestamp = 0;
  std::shared_ptr<const std::string> commit_msg;
  std::vector<Op> ops;

  PeerID peer() const { return id.peer; }
  Counter ctr_start() const { return id.counter; }
  // End counter: last op's end, or the start for a change without ops.
  Counter ctr_end() const;
  ID id_last() const { return ID{id.peer, ctr_end() - 1}; }
  ID id_end() const { return ID{id.peer, ctr_end()}; }
  Lamport lamport_end() const;
};

std::uint32_t atom_len(const Change& change);

// The op of a change that covers a counter, or null.
const Op* change_op_at(const Change& change, Counter counter);

// Of changes sorted by counter that do not overlap (a block's), the first that ends after
// counter: the same as a search on each change's end, found by the starts, which need no walk
// of a change's ops, and one end.
std::vector<Change>::const_iterator first_change_ending_after(const std::vector<Change>& changes, Counter counter);

// Field-by-field equality: deps, messages and ops compared by value.
bool changes_equal(const Change& a, const Change& b);

// The part of a change covering atom offsets [from, to); a slice starting inside the change
// depends on the op just before it.
Change change_slice(const Change& change, std::uint32_t from, std::uint32_t to);

// Whether next continues last closely enough to be stored as one change.
bool change_can_merge_right(const Change& last, const Change& next, std::int64_t merge_interval);
// The same where last's end counter is known (the end of the block it closes): no walk of its ops.
bool change_can_merge_right(const Change& last, Counter last_end, const Change& next, std::int64_t merge_interval);

// Storage estimate of an op and of a change (the change block size limit counts these).
inline constexpr std::uint64_t kChangeBlockSizeLimit = 4096;
std::uint64_t op_estimated_storage_size(const Op& op);
std::uint64_t change_estimated_storage_size(const Change& change);

// Estimated memory of a change kept waiting for a missing dependency.
std::uint64_t pending_change_size(const Change& change);

std::string debug_string(const Change& change);

}  // namespace kelm
