// Change blocks: a run of consecutive changes of one peer as one byte string — the unit the
// change store keeps, the key-value table persists and update blobs carry.
//
//   WF_TRY(auto block, kelm::encode_change_block(changes, arena, /*with_header=*/false));
//   WF_TRY(auto back, kelm::decode_block(block.bytes, arena, nullptr));   // the same changes
//   WF_TRY(auto range, kelm::read_block_range(block.bytes));             // counters and lamports only
//   WF_TRY(auto at, kelm::lookup_counter_in_block(block.bytes, peer, 12, nullptr));  // lamport, timestamp
//
// Five LEB128 numbers (counter start and length, lamport start and length, change count), then
// eight length-prefixed sections: header, change meta, containers, keys, positions, ops,
// delete ids, values. Every reader validates what it reads: bytes from a file or a peer can
// only produce an error, never a broken change.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/change_block/block_header.hpp"
#include "kelm/change_block/container_table.hpp"

namespace kelm {

struct ChangeBlockEnvelope {
  BlockNumbers numbers;
  BytesView header, meta, containers, keys, positions, ops, delete_ids, values;
};

void write_block_envelope(Bytes& out, const BlockNumbers& numbers, std::span<const BytesView, 8> sections);
// What write_block_envelope appends, in bytes, computed without writing (the length prefix of a
// block in a fast-updates body).
std::size_t block_envelope_size(const BlockNumbers& numbers, std::span<const BytesView, 8> sections);
base::Result<ChangeBlockEnvelope, KelmError> read_block_envelope(BytesView bytes);

struct EncodedBlock {
  Bytes bytes;
  std::optional<DecodedBlockHeader> header;  // with both caches filled, when asked for
};

// The run must be non-empty, of one peer and gap-free; every op's container must be known to
// the table. Fails only on timestamps too far apart for the format's 64-bit deltas.
base::Result<EncodedBlock, KelmError> encode_change_block(std::span<const Change> changes,
                                                          const ContainerTable& table, bool with_header);

base::Result<DecodedBlockHeader, KelmError> read_block_header(BytesView bytes);
// The same, of an envelope already read.
base::Result<DecodedBlockHeader, KelmError> read_envelope_header(const ChangeBlockEnvelope& envelope);
// A header whose key and container-id caches are filled; `given` is used instead of decoding.
base::Result<DecodedBlockHeader, KelmError> read_block_header_with_arenas(BytesView bytes,
                                                                         const DecodedBlockHeader* given);
base::Result<std::vector<ContainerID>, KelmError> block_container_ids(BytesView bytes, DecodedBlockHeader& header);

struct BlockRange {
  Counter counter_start = 0;
  Counter counter_end = 0;
  Lamport lamport_start = 0;
  Lamport lamport_end = 0;
};
// Reads only the first four numbers.
base::Result<BlockRange, KelmError> read_block_range(BytesView bytes);

struct LamportAndTimestamp {
  Lamport lamport = 0;
  std::int64_t timestamp = 0;
};
base::Result<std::optional<LamportAndTimestamp>, KelmError> lookup_counter_in_block(
    BytesView bytes, PeerID peer, Counter counter, const DecodedBlockHeader* header);

// The block's changes; its containers are registered in the table.
base::Result<std::vector<Change>, KelmError> decode_block(BytesView bytes, ContainerTable& table,
                                                          const DecodedBlockHeader* header);
base::Result<std::vector<Change>, KelmError> decode_block_changes(const ChangeBlockEnvelope& envelope,
                                                                  ContainerTable& table,
                                                                  DecodedBlockHeader& header);

// Registers the containers the ops introduce (child containers, tree nodes' maps). A decode
// error when an op would make a container its own ancestor (only forged bytes can).
base::Result<void, KelmError> register_op_children(std::span<const Change> changes, ContainerTable& table);

}  // namespace kelm
