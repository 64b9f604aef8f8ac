// The header and change-meta sections of a change block: the peer table, change lengths,
// dependencies and lamports, and the timestamps and commit messages.
//
//   IndexRegister<PeerID, PeerHash> peers;  peers.register_index(changes[0].id.peer);
//   WF_TRY(auto sections, kelm::encode_block_changes_meta(changes, peers));
//   WF_TRY(auto header, kelm::decode_block_header(sections.header, numbers));
//   WF_TRY(auto meta, kelm::decode_change_meta(sections.meta, header.n_changes));
//   kelm::find_counter_in_block_header(sections.header, numbers, peer, counter);   // (change, lamport)
//
// Peer index 0 is always the block's own peer. A dependency on the own peer (the op right before
// the change) is stored as a flag only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/core/index_register.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

// The five numbers at the start of every block.
struct BlockNumbers {
  std::uint64_t counter_start = 0;
  std::uint64_t counter_len = 0;
  std::uint64_t lamport_start = 0;
  std::uint64_t lamport_len = 0;
  std::uint64_t n_changes = 0;
};

// Filled on first use by the readers that need the block's keys or container ids.
struct BlockHeaderCaches {
  std::optional<std::vector<InternalString>> keys;
  std::optional<std::vector<ContainerID>> container_ids;
};

struct DecodedBlockHeader {
  PeerID peer = 0;
  Counter counter = 0;
  std::uint64_t n_changes = 0;
  std::vector<PeerID> peers;
  std::vector<Counter> counters;  // each change's start, then the block's end
  std::vector<Frontiers> deps;
  std::vector<Lamport> lamports;
  std::shared_ptr<BlockHeaderCaches> caches = std::make_shared<BlockHeaderCaches>();
};

struct ChangeMetaSections {
  Bytes header;
  Bytes meta;
};

struct ChangeMeta {
  std::vector<std::int64_t> timestamps;
  std::vector<std::uint32_t> message_lengths;
  BytesView messages;  // every message's bytes, back to back
};

// Fails only when successive timestamps differ by more than 64-bit arithmetic holds.
base::Result<ChangeMetaSections, KelmError> encode_block_changes_meta(std::span<const Change> changes,
                                                                      PeerRegister& peers);
base::Result<DecodedBlockHeader, KelmError> decode_block_header(BytesView header, const BlockNumbers& numbers);
base::Result<ChangeMeta, KelmError> decode_change_meta(BytesView meta, std::uint64_t n_changes);
// Message i of the decoded meta, checked as it is taken (offset advances over it).
base::Result<std::shared_ptr<const std::string>, KelmError> take_commit_message(const ChangeMeta& meta,
                                                                               std::size_t i,
                                                                               std::uint32_t& offset);

struct CounterInHeader {
  std::size_t change_index = 0;
  Lamport lamport = 0;
};
// Which change holds counter of peer, and that counter's lamport, without building the header.
base::Result<std::optional<CounterInHeader>, KelmError> find_counter_in_block_header(
    BytesView header, const BlockNumbers& numbers, PeerID peer, Counter counter);

// One value of a delta-of-delta column (nothing when the column is empty), checked against
// [min, max], and the bytes after the column.
struct ValueAt {
  std::optional<std::int64_t> value;
  BytesView rest;
};
base::Result<ValueAt, KelmError> delta_of_delta_value_at(BytesView bytes, std::size_t count, std::size_t index,
                                                         std::int64_t min, std::int64_t max);

}  // namespace kelm
