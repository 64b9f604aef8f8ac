// The value of one op as a change block stores it: a kind byte in the op row and a payload in
// the values section, read strictly in op order.
//
//   Bytes values;
//   std::uint8_t kind = kelm::write_block_value(values, v, keys);
//   kelm::ValueReader cursor(values, values.size());
//   WF_TRY(auto back, kelm::read_block_value(kind, cursor, key_list, op_peer, op_counter));
//   kelm::debug_string(back);   // ListMove { from: 3, from_idx: 0, lamport: 7 }
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/encoding/value_codec.hpp"

namespace kelm {

enum class BlockValueKind : std::uint8_t {
  Null = 0, True = 1, False = 2, I64 = 3, F64 = 4, Str = 5, Binary = 6, ContainerIdx = 7, DeleteOnce = 8,
  DeleteSeq = 9, DeltaInt = 10, KelmValue = 11, MarkStart = 12, TreeMove = 13, ListMove = 14, ListSet = 15,
  RawTreeMove = 16, Future = 17,
};

// One flat record; each kind uses the fields its comment names.
struct BlockValue {
  BlockValueKind kind = BlockValueKind::Null;
  std::uint8_t future_kind = 0;   // Future: its kind number, 17 to 127
  std::int64_t number = 0;        // I64, DeltaInt, ContainerIdx
  double f64 = 0;                 // F64
  BytesView bytes;                // Str, Binary, Future data
  KelmValue value;                // KelmValue, MarkStart, ListSet
  std::uint8_t info = 0;          // MarkStart
  std::uint64_t len = 0;          // MarkStart
  InternalString key;             // MarkStart
  std::uint64_t from = 0;         // ListMove
  std::uint64_t peer_idx = 0;     // ListMove (from_idx), ListSet, RawTreeMove (subject)
  std::uint64_t lamport = 0;      // ListMove, ListSet
  std::uint64_t counter = 0;      // RawTreeMove subject_cnt
  bool parent_null = true;        // TreeMove, RawTreeMove
  std::uint64_t parent_peer_idx = 0;  // RawTreeMove
  std::uint64_t parent_counter = 0;   // RawTreeMove
  std::uint64_t position_idx = 0;     // TreeMove position, RawTreeMove
  std::uint64_t target_idx = 0;       // TreeMove
  std::uint64_t parent_idx = 0;       // TreeMove
};

// Appends the payload (registering the keys it names) and returns the op row's kind byte.
std::uint8_t write_block_value(Bytes& out, const BlockValue& value, const KeyRegister& register_key);

// The kind of a kind byte: its low 7 bits; 17 and above are Future kinds.
BlockValueKind value_kind_from_byte(std::uint8_t byte);

// Reads one payload of the kind byte's kind. Any fault is DecodeDataCorruptionError, except
// faults inside a nested value, which are the value codec's.
base::Result<BlockValue, KelmError> read_block_value(std::uint8_t kind_byte, ValueReader& cursor,
                                                     std::span<const InternalString> keys, PeerID op_peer,
                                                     Counter op_counter);

// The kind's name with the fields that kind uses: Null, I64(5), Str("a"), ListMove { … }, ….
std::string debug_string(const BlockValue& value);

}  // namespace kelm
