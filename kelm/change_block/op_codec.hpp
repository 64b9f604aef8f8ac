// Op contents in a change block: each op becomes a property, a block value and, for deletes,
// a delete-id row; decoding rebuilds the content from the container's type and that value,
// refusing every combination a writer of the format cannot produce.
//
//   auto row = kelm::encode_op(op, container_type, registers, delete_rows);   // prop + value
//   WF_TRY(auto content, kelm::decode_op(container, value, prop, tables, op_id, deletes, arenas));
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/op.hpp"
#include "kelm/change_block/block_header.hpp"
#include "kelm/change_block/block_value.hpp"

namespace kelm {

using KeyIndexRegister = IndexRegister<InternalString, InternalStringHash>;

// The registers one block encoding fills. Positions are all registered before the ops are
// encoded, so a position's index is its rank in byte order.
struct BlockRegisters {
  PeerRegister peers;
  KeyIndexRegister keys;
  std::map<Bytes, std::uint32_t> positions;
  KeyRegister key_register() {
    return [this](const InternalString& key) -> std::uint64_t { return keys.register_index(key); };
  }
};

struct DeleteIdRow {
  std::uint64_t peer_idx = 0;
  Counter counter = 0;
  std::int64_t signed_len = 0;
};

struct EncodedOp {
  std::int32_t prop = 0;
  BlockValue value;
};

// Stops (a caller's programming fault) on a content that does not fit its container's type.
EncodedOp encode_op(const OpContent& content, ContainerType type, BlockRegisters& registers,
                    std::vector<DeleteIdRow>& delete_rows);

// What the decoder shares across the ops of one block.
struct DecodeTables {
  std::span<const PeerID> peers;
  std::span<const InternalString> keys;
  std::span<const Bytes> positions;
};
struct BlockArenas {
  std::shared_ptr<std::string> text = std::make_shared<std::string>();
  std::shared_ptr<ValueArena> values;  // created by the first insert of several values
};
struct DeleteRowCursor {
  std::span<const DeleteIdRow> rows;
  std::size_t next = 0;
};

base::Result<OpContent, KelmError> decode_op(const ContainerID& container, const BlockValue& value,
                                             std::int32_t prop, const DecodeTables& tables, ID op_id,
                                             DeleteRowCursor& deletes, BlockArenas& arenas);

// The position rules every decoded list content must pass: DecodeError "Sequence op position is
// out of range: " followed by the content's debug form.
base::Result<void, KelmError> validate_list_op(const OpContent& content);

// The largest position a list op may name.
inline constexpr std::uint32_t kMaxListPosition = 0x3FFFFFFE;

}  // namespace kelm
