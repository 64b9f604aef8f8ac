/*
 * Turns one op value into payload bytes plus a kind byte, turns that pair back into a value, and
 * renders a value as debug text. A payload doesn't name its own kind, so it can only be read with
 * the byte the writer returned. Writer and reader switch over the same kinds and must agree on
 * field order and number format, because the fields are not labelled. Payloads lie back to back,
 * so one cursor has to read them in the order they were written. Keys travel as indexes: the
 * writer gets them from a callback and the reader looks them up in a list.
 */
#include "kelm/change_block/block_value.hpp"

#include <cstring>

#include "kelm/change_block/block_corruption.hpp"
#include "kelm/core/debug_form.hpp"

namespace kelm {

namespace {

// The memcpy takes the exact bit pattern, so negative zero and NaN bits are kept. 1.0 becomes 3F
// F0 and six zero bytes.
void write_f64_be(Bytes& out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  write_u64_be(out, bits);
}

// The length goes first so that a reader can step over the data without understanding it: "abc" is
// written as 03 61 62 63, and empty data as a single 00.
void write_bytes(Bytes& out, BytesView bytes) {
  write_uleb128(out, bytes.size());
  append(out, bytes);
}

}  // namespace

// The mask drops the 0x80 bit that the writer sets on Future kinds: 0x94 gives 20, which is
// Future, while 0x0B gives 11, KelmValue. Below 17 the cast is valid because the enumerators run
// from 0 to 16 without a gap. A new kind has to move this bound too.
BlockValueKind value_kind_from_byte(std::uint8_t byte) {
  std::uint8_t k = byte & 0x7F;
  return k >= 17 ? BlockValueKind::Future : static_cast<BlockValueKind>(k);
}

// Registering a key can grow the caller's key table, so that table may be written out only after
// the last value has gone through here.
std::uint8_t write_block_value(Bytes& out, const BlockValue& v, const KeyRegister& register_key) {
  switch (v.kind) {
    // These kinds are complete in the kind byte and add nothing to the payload.
    case BlockValueKind::Null:
    case BlockValueKind::True:
    case BlockValueKind::False:
    case BlockValueKind::DeleteOnce:
    case BlockValueKind::DeleteSeq: break;
    // The signed form keeps small negative numbers short: -1 takes one byte.
    case BlockValueKind::I64:
    case BlockValueKind::DeltaInt: write_sleb128(out, v.number); break;
    case BlockValueKind::F64: write_f64_be(out, v.f64); break;
    case BlockValueKind::Str:
    case BlockValueKind::Binary: write_bytes(out, v.bytes); break;
    case BlockValueKind::ContainerIdx: write_uleb128(out, static_cast<std::uint64_t>(v.number)); break;
    case BlockValueKind::KelmValue: value_encode(out, v.value, register_key); break;
    case BlockValueKind::MarkStart:
      out.push_back(v.info);
      write_uleb128(out, v.len);
      // The mark's own key is registered before any key inside its value, so a new key here gets
      // the earlier index.
      write_uleb128(out, register_key(v.key));
      value_encode(out, v.value, register_key);
      break;
    case BlockValueKind::TreeMove:
      write_uleb128(out, v.target_idx);
      // The flag comes before the optional parent so the reader knows whether one follows. Target
      // 2 at position 0 is 02 01 00 without a parent, and 02 00 00 05 under parent 5.
      out.push_back(v.parent_null ? 1 : 0);
      write_uleb128(out, v.position_idx);
      if (!v.parent_null) write_uleb128(out, v.parent_idx);
      break;
    case BlockValueKind::ListMove:
      write_uleb128(out, v.from);
      write_uleb128(out, v.peer_idx);
      write_uleb128(out, v.lamport);
      break;
    case BlockValueKind::ListSet:
      write_uleb128(out, v.peer_idx);
      write_uleb128(out, v.lamport);
      value_encode(out, v.value, register_key);
      break;
    case BlockValueKind::RawTreeMove:
      write_uleb128(out, v.peer_idx);
      write_uleb128(out, v.counter);
      write_uleb128(out, v.position_idx);
      // Here the flag follows the position, and a parent is a pair of peer index and counter.
      out.push_back(v.parent_null ? 1 : 0);
      if (!v.parent_null) {
        write_uleb128(out, v.parent_peer_idx);
        write_uleb128(out, v.parent_counter);
      }
      break;
    case BlockValueKind::Future:
      write_bytes(out, v.bytes);
      // The real kind number is in future_kind, so kind 20 returns 0x94. Falling through to the
      // shared return would give 17 for every such value and lose its number.
      return static_cast<std::uint8_t>(v.future_kind | 0x80);
  }
  return static_cast<std::uint8_t>(v.kind);
}

// After an error the cursor may stand in the middle of a payload, so the caller can't go on to the
// next value.
base::Result<BlockValue, KelmError> read_block_value(std::uint8_t kind_byte, ValueReader& cursor,
                                                     std::span<const InternalString> keys, PeerID op_peer,
                                                     Counter op_counter) {
  // This is a reference to the cursor's own reader, so plain fields and nested values advance one
  // shared position.
  ByteReader& in = cursor.bytes();
  BlockValue v;
  v.kind = value_kind_from_byte(kind_byte);
  // Returns false on a failed read and leaves the field alone. The callers chain these with ||,
  // which keeps the reads in stream order and stops at the first failure.
  auto uleb = [&](std::uint64_t& field) {
    auto n = in.read_uleb128_u64();
    if (n) field = *n;
    return n.has_value();
  };
  // Accepts 0 and 1 only; a flag byte of 2 is corruption, not true.
  auto flag = [&](bool& field) {
    auto b = in.read_u8();
    if (!b || *b > 1) return false;
    field = *b == 1;
    return true;
  };
  auto nested = [&]() -> base::Result<KelmValue, KelmError> {
    return value_decode_top(cursor, keys, op_peer, op_counter);
  };
  switch (v.kind) {
    case BlockValueKind::Null:
    case BlockValueKind::True:
    case BlockValueKind::False:
    case BlockValueKind::DeleteOnce:
    case BlockValueKind::DeleteSeq: return v;
    case BlockValueKind::I64:
    case BlockValueKind::DeltaInt: {
      auto n = in.read_sleb128_i64();
      if (!n) return base::Err(block_corruption());
      // A DeltaInt must fit 32 signed bits, so 2147483648 is refused here but accepted as an I64.
      if (v.kind == BlockValueKind::DeltaInt && (*n < INT32_MIN || *n > INT32_MAX)) return base::Err(block_corruption());
      v.number = *n;
      return v;
    }
    case BlockValueKind::F64: {
      auto d = in.read_f64_be();
      if (!d) return base::Err(block_corruption());
      v.f64 = *d;
      return v;
    }
    case BlockValueKind::Str:
    case BlockValueKind::Binary:
    // An unknown kind can still be carried along, because its data has a length prefix like Str
    // and Binary.
    case BlockValueKind::Future: {
      auto bytes = in.read_length_prefixed();
      if (!bytes) return base::Err(block_corruption());
      if (v.kind == BlockValueKind::Str && !is_valid_utf8(*bytes)) return base::Err(block_corruption());
      // The value keeps a view of the input and not a copy, so the block's bytes must outlive it.
      v.bytes = *bytes;
      v.future_kind = kind_byte & 0x7F;
      return v;
    }
    case BlockValueKind::ContainerIdx: {
      std::uint64_t n = 0;
      if (!uleb(n)) return base::Err(block_corruption());
      v.number = static_cast<std::int64_t>(n);
      return v;
    }
    case BlockValueKind::KelmValue: {
      WF_TRY(v.value, nested());
      return v;
    }
    case BlockValueKind::MarkStart: {
      auto info = in.read_u8();
      std::uint64_t key_index = 0;
      // The index is checked at 64 bits before it is narrowed for the lookup. With 3 keys, index 3
      // is already refused.
      if (!info || !uleb(v.len) || !uleb(key_index) || key_index >= keys.size()) return base::Err(block_corruption());
      v.info = *info;
      v.key = keys[static_cast<std::size_t>(key_index)];
      WF_TRY(v.value, nested());
      return v;
    }
    case BlockValueKind::TreeMove:
      if (!uleb(v.target_idx) || !flag(v.parent_null) || !uleb(v.position_idx)) return base::Err(block_corruption());
      // Without a parent nothing more is read, and parent_idx keeps its default of 0.
      if (!v.parent_null && !uleb(v.parent_idx)) return base::Err(block_corruption());
      return v;
    case BlockValueKind::ListMove:
      if (!uleb(v.from) || !uleb(v.peer_idx) || !uleb(v.lamport)) return base::Err(block_corruption());
      return v;
    case BlockValueKind::ListSet: {
      if (!uleb(v.peer_idx) || !uleb(v.lamport)) return base::Err(block_corruption());
      WF_TRY(v.value, nested());
      return v;
    }
    case BlockValueKind::RawTreeMove:
      if (!uleb(v.peer_idx) || !uleb(v.counter) || !uleb(v.position_idx) || !flag(v.parent_null)) {
        return base::Err(block_corruption());
      }
      if (!v.parent_null && (!uleb(v.parent_peer_idx) || !uleb(v.parent_counter))) return base::Err(block_corruption());
      return v;
  }
  // Each kind that value_kind_from_byte can give returns inside the switch, so this only closes
  // the function.
  return base::Err(block_corruption());
}

std::string debug_string(const BlockValue& v) {
  using F = DebugForm;
  auto u = [](std::uint64_t n) { return F::unsigned_number(n); };
  auto text = [](BytesView b) { return std::string_view(reinterpret_cast<const char*>(b.data()), b.size()); };
  switch (v.kind) {
    case BlockValueKind::Null: return "Null";
    case BlockValueKind::True: return "True";
    case BlockValueKind::False: return "False";
    case BlockValueKind::I64: return F::tuple("I64", {F::number(v.number)}).plain();
    case BlockValueKind::F64: return F::tuple("F64", {F::atom(debug_double(v.f64))}).plain();
    case BlockValueKind::Str: return F::tuple("Str", {F::quoted(text(v.bytes))}).plain();
    case BlockValueKind::Binary: return F::tuple("Binary", {F::bytes(v.bytes)}).plain();
    case BlockValueKind::ContainerIdx: return F::tuple("ContainerIdx", {F::number(v.number)}).plain();
    case BlockValueKind::DeleteOnce: return "DeleteOnce";
    case BlockValueKind::DeleteSeq: return "DeleteSeq";
    case BlockValueKind::DeltaInt: return F::tuple("DeltaInt", {F::number(v.number)}).plain();
    case BlockValueKind::KelmValue: return F::tuple("KelmValue", {F::atom(debug_string(v.value))}).plain();
    case BlockValueKind::MarkStart:
      return F::tuple("MarkStart", {F::record("MarkStart", {{"len", u(v.len)},
                                                             {"key", F::atom(debug_string(v.key))},
                                                             {"value", F::atom(debug_string(v.value))},
                                                             {"info", u(v.info)}})})
          .plain();
    // parent_idx is printed even when is_parent_null is true; for a value that was read back it is
    // then 0.
    case BlockValueKind::TreeMove:
      return F::tuple("TreeMove", {F::record("EncodedTreeMove", {{"target_idx", u(v.target_idx)},
                                                                  {"is_parent_null", F::boolean(v.parent_null)},
                                                                  {"parent_idx", u(v.parent_idx)},
                                                                  {"position", u(v.position_idx)}})})
          .plain();
    case BlockValueKind::RawTreeMove:
      return F::tuple("RawTreeMove", {F::record("RawTreeMove", {{"subject_peer_idx", u(v.peer_idx)},
                                                                 {"subject_cnt", u(v.counter)},
                                                                 {"position_idx", u(v.position_idx)},
                                                                 {"is_parent_null", F::boolean(v.parent_null)},
                                                                 {"parent_peer_idx", u(v.parent_peer_idx)},
                                                                 {"parent_cnt", u(v.parent_counter)}})})
          .plain();
    case BlockValueKind::ListMove:
      return F::record("ListMove", {{"from", u(v.from)}, {"from_idx", u(v.peer_idx)}, {"lamport", u(v.lamport)}}).plain();
    case BlockValueKind::ListSet:
      return F::record("ListSet", {{"peer_idx", u(v.peer_idx)},
                                   {"lamport", u(v.lamport)},
                                   {"value", F::atom(debug_string(v.value))}})
          .plain();
    // A value that was read back shows its number without the 0x80 bit, so kind byte 0x94 prints
    // as 20.
    case BlockValueKind::Future:
      return F::tuple("Future", {F::record("OwnedValue", {{"kind", u(v.future_kind)}, {"data", F::bytes(v.bytes)}})})
          .plain();
  }
  return "Null";
}

}  // namespace kelm
