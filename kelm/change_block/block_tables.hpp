// The tables of a change block that op rows refer to by index: keys, containers and tree
// positions, and the op and delete-id rows themselves.
//
//   Bytes keys = kelm::write_keys_section(registers.keys.values());
//   WF_TRY(auto key_list, kelm::decode_block_keys(keys));
//   WF_TRY(auto ids, kelm::decode_container_section(section, header.peers, key_list));
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.hpp"
#include "kelm/change_block/op_codec.hpp"

namespace kelm {

struct OpRow {
  std::uint32_t container = 0;
  std::int32_t prop = 0;
  std::uint8_t kind = 0;
  std::uint32_t len = 0;
};

Bytes write_keys_section(std::span<const InternalString> keys);
base::Result<std::vector<InternalString>, KelmError> decode_block_keys(BytesView section);

// Registers what each row needs (a root's name as a key, a normal container's peer) as it goes.
Bytes write_container_section(std::span<const ContainerID> ids, BlockRegisters& registers);
base::Result<std::vector<ContainerID>, KelmError> decode_container_section(BytesView section,
                                                                          std::span<const PeerID> peers,
                                                                          std::span<const InternalString> keys);

// Positions in ascending byte order, prefix-compressed; empty when there are none.
Bytes write_positions_section(const std::map<Bytes, std::uint32_t>& positions);
base::Result<std::vector<Bytes>, KelmError> decode_positions_section(BytesView section);

Bytes write_ops_section(std::span<const OpRow> rows);
// At most max_rows rows: a few bytes of runs could otherwise stand for billions of ops.
base::Result<std::vector<OpRow>, KelmError> decode_ops_section(BytesView section, std::size_t max_rows);

Bytes write_delete_ids_section(std::span<const DeleteIdRow> rows);
base::Result<std::vector<DeleteIdRow>, KelmError> decode_delete_ids_section(BytesView section, std::size_t max_rows);

}  // namespace kelm
