/*
 * Translates op contents into a property plus a block value and back again. On the way out,
 * encode_op replaces peers, map keys and tree positions with indexes from the block's registers;
 * on the way in, decode_op resolves those indexes through DecodeTables and bounds-checks them
 * first. Deletes keep their id and length in separate rows that a cursor hands out one by one, so
 * ops must be decoded in the order they were encoded. Decoded text and multi-value inserts are
 * appended to arenas that the ops of a block share. List contents that carry positions pass
 * validate_list_op before they are returned.
 */
#include "kelm/change_block/op_codec.hpp"

#include <cmath>
#include <string>

#include "kelm/change_block/block_corruption.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

// Increments that are small whole numbers are stored as integers.
constexpr double kCounterIntLimit = 134217728.0;  // 2^27

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes C3 A9 count
// as one. The count is right only for well-formed UTF-8; nothing is validated here.
std::uint32_t unicode_scalar_count(std::string_view text) {
  std::uint32_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// A delete has no value kind of its own: it is written as a move under kDeletedTreeRoot, which
// decode_tree recognises. Create and Move are written alike, because the decoder tells them apart
// by comparing the target with the op's id.
BlockValue encode_tree(const TreeOpData& op, BlockRegisters& r) {
  BlockValue v;
  v.kind = BlockValueKind::RawTreeMove;
  v.peer_idx = r.peers.register_index(op.target.peer);
  v.counter = static_cast<std::uint32_t>(op.target.counter);
  if (op.kind == TreeOpKind::Delete) {
    v.parent_null = false;
    v.parent_peer_idx = r.peers.register_index(kDeletedTreeRoot.peer);
    v.parent_counter = static_cast<std::uint64_t>(kDeletedTreeRoot.counter);
    // Only a filler: decode_tree returns a delete before it looks at the position index.
    v.position_idx = 0;
    return v;
  }
  if (op.parent) {
    v.parent_null = false;
    v.parent_peer_idx = r.peers.register_index(op.parent->peer);
    v.parent_counter = static_cast<std::uint32_t>(op.parent->counter);
  }
  // The position must already be registered: at() throws for a missing key, whereas operator[]
  // would quietly add it with index 0.
  v.position_idx = r.positions.at(op.position);
  return v;
}

// The inverse of own_unknown: parses the payload back into fields so that the value can be written
// into a new block. Each case must read its fields in exactly the order in which own_unknown, or
// write_block_value on its behalf, wrote them. A payload that ends early yields the fallback
// values rather than an error.
BlockValue encode_unknown(const UnknownOpValue& owned, BlockRegisters& r) {
  BlockValue v;
  v.kind = value_kind_from_byte(owned.value_kind);
  v.future_kind = owned.value_kind & 0x7F;
  ByteReader in(owned.encoded);
  auto uleb = [&] { return in.read_uleb128_u64().value_or(0); };
  switch (v.kind) {
    case BlockValueKind::I64:
    case BlockValueKind::DeltaInt: v.number = in.read_sleb128_i64().value_or(0); break;
    case BlockValueKind::ContainerIdx: v.number = static_cast<std::int64_t>(uleb()); break;
    case BlockValueKind::F64: v.f64 = in.read_f64_be().value_or(0); break;
    case BlockValueKind::Str:
    case BlockValueKind::Binary:
    case BlockValueKind::Future: v.bytes = owned.encoded; break;
    case BlockValueKind::KelmValue: v.value = owned.value.value_or(KelmValue()); break;
    case BlockValueKind::MarkStart:
      v.info = in.read_u8().value_or(0);
      v.len = uleb();
      // The key and the value are not in the payload; own_unknown keeps them as separate members,
      // because a key index has meaning only within one block.
      v.key = owned.key.value_or(InternalString());
      v.value = owned.value.value_or(KelmValue());
      break;
    case BlockValueKind::TreeMove:
      v.target_idx = uleb();
      // A missing flag reads as 1, a null parent, so no parent index is then read from an
      // exhausted payload.
      v.parent_null = in.read_u8().value_or(1) == 1;
      v.position_idx = uleb();
      if (!v.parent_null) v.parent_idx = uleb();
      break;
    case BlockValueKind::ListMove:
      v.from = uleb();
      v.peer_idx = uleb();
      v.lamport = uleb();
      break;
    case BlockValueKind::ListSet:
      v.peer_idx = uleb();
      v.lamport = uleb();
      v.value = owned.value.value_or(KelmValue());
      break;
    case BlockValueKind::RawTreeMove:
      v.peer_idx = uleb();
      v.counter = uleb();
      v.position_idx = uleb();
      v.parent_null = in.read_u8().value_or(1) == 1;
      if (!v.parent_null) {
        v.parent_peer_idx = uleb();
        v.parent_counter = uleb();
      }
      break;
    // The remaining kinds are carried by the kind alone. A DeleteSeq here adds no delete row, and
    // decode_op takes none for an unknown container, so the row cursor stays in step.
    default: break;
  }
  (void)r;
  return v;
}

// The owned form of a value read for a container of unknown kind (see UnknownOpValue).
UnknownOpValue own_unknown(const BlockValue& v, std::uint8_t kind_number) {
  UnknownOpValue owned;
  owned.value_kind = kind_number;
  // write_block_value wants a key register, but MarkStart is handled separately below and stores
  // its key itself, so a constant is enough for the default branch.
  auto no_keys = [](const InternalString&) -> std::uint64_t { return 0; };
  switch (v.kind) {
    case BlockValueKind::KelmValue: owned.value = v.value; break;
    case BlockValueKind::MarkStart:
      owned.encoded.push_back(v.info);
      write_uleb128(owned.encoded, v.len);
      owned.key = v.key;
      owned.value = v.value;
      break;
    case BlockValueKind::ListSet:
      write_uleb128(owned.encoded, v.peer_idx);
      write_uleb128(owned.encoded, v.lamport);
      owned.value = v.value;
      break;
    case BlockValueKind::Str:
    case BlockValueKind::Binary:
    case BlockValueKind::Future: owned.encoded.assign(v.bytes.begin(), v.bytes.end()); break;
    default: {
      Bytes payload;
      write_block_value(payload, v, no_keys);
      owned.encoded = std::move(payload);
    }
  }
  return owned;
}

// Builds the tail of validate_list_op's error message. The five contents that function can refuse
// each have a branch; the plain fallback covers the others, such as ListSet and StyleEnd.
std::string list_op_debug(const OpContent& c) {
  auto n = [](std::int64_t v) { return std::to_string(v); };
  if (auto* a = std::get_if<ListInsert>(&c)) return "Insert { pos: " + n(a->pos) + ", len: " + n(a->slice.len()) + " }";
  if (auto* a = std::get_if<ListInsertText>(&c)) {
    return "InsertText { pos: " + n(a->pos) + ", unicode_len: " + n(a->unicode_len) + " }";
  }
  if (auto* a = std::get_if<ListDelete>(&c)) {
    return "Delete { id_start: " + to_string(a->span.id_start) + ", pos: " + n(a->span.pos) +
           ", signed_len: " + n(a->span.signed_len) + " }";
  }
  if (auto* a = std::get_if<ListMove>(&c)) {
    return "Move { from: " + n(a->from) + ", elem_id: " + to_string(a->elem_id) + ", to: " + n(a->to) + " }";
  }
  if (auto* a = std::get_if<StyleStart>(&c)) {
    return "StyleStart { start: " + n(a->op->start) + ", end: " + n(a->op->end) + ", key: " +
           debug_string(a->op->key) + " }";
  }
  return "List op";
}

// Gate for decoded contents that carry list positions. Contents without one, such as StyleEnd and
// ListSet, are returned directly by decode_op.
base::Result<OpContent, KelmError> checked(OpContent content) {
  WF_TRY_VOID(validate_list_op(content));
  return content;
}

// Compares the full 64-bit index before narrowing it, so a huge index cannot be cut down to a
// valid one.
base::Result<PeerID, KelmError> block_peer_at(const DecodeTables& t, std::uint64_t index) {
  if (index >= t.peers.size()) return base::Err(block_corruption());
  return t.peers[static_cast<std::size_t>(index)];
}

// Takes the next delete row, so this must run exactly once for each DeleteSeq of a list or text
// container, in op order. Skipping or repeating a call would give later deletes the wrong ids.
base::Result<OpContent, KelmError> decode_delete(std::int32_t prop, const DecodeTables& tables,
                                                 DeleteRowCursor& deletes) {
  if (deletes.next >= deletes.rows.size()) return base::Err(block_corruption());
  const DeleteIdRow& row = deletes.rows[deletes.next++];
  WF_TRY(PeerID peer, block_peer_at(tables, row.peer_idx));
  // Clamps instead of casting, since a cast would turn 4294967297 into a plausible length of 1. A
  // length of 3000000000 at position 0 becomes 2147483647, and the range check then refuses it.
  std::int64_t len = std::max<std::int64_t>(INT32_MIN, std::min<std::int64_t>(INT32_MAX, row.signed_len));
  return checked(ListDelete{CompactDeleteSpan{ID{peer, row.counter}, prop, static_cast<std::int32_t>(len)}});
}

base::Result<OpContent, KelmError> decode_tree(const BlockValue& v, const DecodeTables& tables, ID op_id) {
  if (v.kind != BlockValueKind::RawTreeMove) return base::Err(block_corruption());
  WF_TRY(PeerID subject, block_peer_at(tables, v.peer_idx));
  // Checked before the cast to Counter, which would otherwise turn a larger number into some other
  // node's counter.
  if (v.counter > std::uint64_t(INT32_MAX)) return base::Err(block_corruption());
  TreeOpData op;
  op.target = TreeID{subject, static_cast<Counter>(v.counter)};
  if (!v.parent_null) {
    WF_TRY(PeerID parent_peer, block_peer_at(tables, v.parent_peer_idx));
    if (v.parent_counter > std::uint64_t(INT32_MAX)) return base::Err(block_corruption());
    TreeID parent{parent_peer, static_cast<Counter>(v.parent_counter)};
    // This test comes before the position check because encode_tree gives deletes a filler index,
    // which may be out of range when the block has no positions.
    if (parent == kDeletedTreeRoot) {
      op.kind = TreeOpKind::Delete;
      return OpContent(TreeOp{std::make_shared<const TreeOpData>(std::move(op))});
    }
    op.parent = parent;
  }
  if (v.position_idx >= tables.positions.size()) return base::Err(block_corruption());
  op.position = tables.positions[static_cast<std::size_t>(v.position_idx)];
  // The kind is not stored: a node's id is the id of the op that created it, so a target equal to
  // op_id means Create and anything else means Move.
  op.kind = op.target.id() == op_id ? TreeOpKind::Create : TreeOpKind::Move;
  return OpContent(TreeOp{std::make_shared<const TreeOpData>(std::move(op))});
}

// A single item is stored inline; otherwise the items are appended to the shared arena and named
// by index. With 5 values already there, 3 new ones become the range 5 to 8. An empty list also
// takes this path and gives an empty range.
ValueSlice insert_slice(const KelmList& items, BlockArenas& arenas) {
  if (items.size() == 1) return ValueSlice::single(items[0]);
  if (!arenas.values) arenas.values = std::make_shared<ValueArena>();
  auto start = static_cast<std::uint32_t>(arenas.values->size());
  arenas.values->insert(arenas.values->end(), items.begin(), items.end());
  return ValueSlice::range(arenas.values, start, static_cast<std::uint32_t>(arenas.values->size()));
}

}  // namespace

// What prop holds depends on the op: a position for list and text ops, a key index for maps, the
// stored prop for unknown containers. It stays 0 for ListSet, StyleEnd, tree and counter ops,
// which decode_op rebuilds without it.
EncodedOp encode_op(const OpContent& content, ContainerType type, BlockRegisters& r,
                    std::vector<DeleteIdRow>& delete_rows) {
  EncodedOp out;
  BlockValue& v = out.value;
  if (auto* ins = std::get_if<ListInsert>(&content)) {
    if (!type.is_list_like()) panic("internal error: entered unreachable code: list insert outside a list");
    out.prop = static_cast<std::int32_t>(ins->pos);
    v.kind = BlockValueKind::KelmValue;
    // The slice is wrapped in a list even when it holds one value, because decode_op refuses a
    // list insert whose value is not a list.
    v.value = KelmValue::list(ins->slice.values());
  } else if (auto* text = std::get_if<ListInsertText>(&content)) {
    out.prop = static_cast<std::int32_t>(text->pos);
    v.kind = BlockValueKind::Str;
    v.bytes = as_bytes_view(text->slice.bytes());
  } else if (auto* del = std::get_if<ListDelete>(&content)) {
    out.prop = del->span.pos;
    v.kind = BlockValueKind::DeleteSeq;
    // The value itself says only that a delete happened; the start id and the signed length travel
    // in this row, matched to the op purely by order.
    delete_rows.push_back({r.peers.register_index(del->span.id_start.peer), del->span.id_start.counter,
                           del->span.signed_len});
  } else if (auto* mv = std::get_if<ListMove>(&content)) {
    out.prop = static_cast<std::int32_t>(mv->to);
    v.kind = BlockValueKind::ListMove;
    v.from = mv->from;
    v.peer_idx = r.peers.register_index(mv->elem_id.peer);
    v.lamport = mv->elem_id.lamport;
  } else if (auto* set = std::get_if<ListSet>(&content)) {
    v.kind = BlockValueKind::ListSet;
    v.peer_idx = r.peers.register_index(set->op->elem_id.peer);
    v.lamport = set->op->elem_id.lamport;
    v.value = set->op->value;
  } else if (auto* style = std::get_if<StyleStart>(&content)) {
    out.prop = static_cast<std::int32_t>(style->op->start);
    v.kind = BlockValueKind::MarkStart;
    // Stores the length, not the end: a style from 2 to 5 is written as prop 2 and len 3, and
    // decode_op adds them up again.
    v.len = std::uint32_t(style->op->end - style->op->start);
    v.key = style->op->key;
    v.value = style->op->value;
    v.info = style->op->info;
  } else if (std::holds_alternative<StyleEnd>(content)) {
    v.kind = BlockValueKind::Null;
  } else if (auto* map = std::get_if<MapOp>(&content)) {
    if (type.kind() != ContainerKind::Map) panic("internal error: entered unreachable code: map op outside a map");
    out.prop = static_cast<std::int32_t>(r.keys.register_index(map->op->key));
    // Only an absent value means deletion; any value that is present is written as a KelmValue, so
    // the decoder can tell the two apart.
    if (map->op->value) {
      v.kind = BlockValueKind::KelmValue;
      v.value = *map->op->value;
    } else {
      v.kind = BlockValueKind::DeleteOnce;
    }
  } else if (auto* tree = std::get_if<TreeOp>(&content)) {
    if (type.kind() != ContainerKind::Tree) panic("internal error: entered unreachable code: tree op outside a tree");
    v = encode_tree(*tree->op, r);
  } else if (auto* counter = std::get_if<CounterOp>(&content)) {
    const double x = counter->delta;
    // 3.0 is written as I64 3, while 0.5, NaN, the infinities and 134217728.0 itself go out as
    // F64. Below the limit the conversion to int64 and back to double keeps the number exact.
    if (!std::isnan(x) && std::fabs(x) < kCounterIntLimit && std::trunc(x) == x) {
      v.kind = BlockValueKind::I64;
      v.number = static_cast<std::int64_t>(x);
    } else {
      v.kind = BlockValueKind::F64;
      v.f64 = x;
    }
  } else {
    const auto& unknown = std::get<UnknownOp>(content);
    out.prop = unknown.prop;
    v = encode_unknown(*unknown.value, r);
  }
  return out;
}

// The container's kind decides which value kinds are acceptable and how prop is read; any other
// pairing is reported as block corruption. Calls for one block must share the same cursor and
// arenas and follow op order.
base::Result<OpContent, KelmError> decode_op(const ContainerID& container, const BlockValue& v, std::int32_t prop,
                                             const DecodeTables& tables, ID op_id, DeleteRowCursor& deletes,
                                             BlockArenas& arenas) {
  using K = BlockValueKind;
  const ContainerKind kind = container.container_type().kind();
  switch (kind) {
    case ContainerKind::Text:
      if (v.kind == K::Str) {
        auto start = static_cast<std::uint32_t>(arenas.text->size());
        arenas.text->append(as_string_view(v.bytes));
        // The slice names the arena by shared pointer and byte offsets, so it stays valid when
        // later appends reallocate the string. With 10 bytes already there, "abc" becomes 10 to
        // 13.
        TextSlice slice{arenas.text, start, static_cast<std::uint32_t>(arenas.text->size())};
        // A negative prop turns into a number of at least 2^31 in this cast, which the position
        // check refuses; list inserts and moves rely on the same effect.
        return checked(ListInsertText{slice, unicode_scalar_count(as_string_view(v.bytes)), std::uint32_t(prop)});
      }
      if (v.kind == K::DeleteSeq) return decode_delete(prop, tables, deletes);
      if (v.kind == K::MarkStart) {
        // The sum is taken in 64 bits: prop 10 with len 4294967290 gives 4294967300 and is
        // refused, where 32-bit arithmetic would wrap to 4.
        if (prop < 0 || std::uint64_t(prop) + v.len > UINT32_MAX) return base::Err(block_corruption());
        auto end = static_cast<std::uint32_t>(std::uint64_t(prop) + v.len);
        return checked(StyleStart{std::make_shared<const StyleOp>(
            StyleOp{std::uint32_t(prop), end, v.key, v.value, v.info})});
      }
      if (v.kind == K::Null) return OpContent(StyleEnd{});
      return base::Err(block_corruption());
    case ContainerKind::Map: {
      // For a map, prop is an index into the block's keys. The sign is tested first, as the cast
      // to an unsigned type would hide it.
      if (prop < 0 || std::size_t(prop) >= tables.keys.size()) return base::Err(block_corruption());
      const InternalString& key = tables.keys[static_cast<std::size_t>(prop)];
      if (v.kind == K::DeleteOnce) return OpContent(MapOp{std::make_shared<const MapSet>(MapSet{key, std::nullopt})});
      if (v.kind == K::KelmValue) return OpContent(MapOp{std::make_shared<const MapSet>(MapSet{key, v.value})});
      return base::Err(block_corruption());
    }
    case ContainerKind::List:
    case ContainerKind::MovableList:
      if (v.kind == K::KelmValue) {
        if (!v.value.is_list()) return base::Err(block_corruption());
        return checked(ListInsert{insert_slice(v.value.as_list(), arenas), std::uint32_t(prop)});
      }
      if (v.kind == K::DeleteSeq) return decode_delete(prop, tables, deletes);
      // Moves and sets exist only in movable lists; in a plain List the same values fall through
      // to the corruption error.
      if (kind == ContainerKind::MovableList && v.kind == K::ListMove) {
        WF_TRY(PeerID peer, block_peer_at(tables, v.peer_idx));
        // Both fields are narrowed to 32 bits on the next line, so larger numbers are refused here
        // rather than silently truncated.
        if (v.from > UINT32_MAX || v.lamport > UINT32_MAX) return base::Err(block_corruption());
        return checked(ListMove{std::uint32_t(v.from), IdLp{peer, Lamport(v.lamport)}, std::uint32_t(prop)});
      }
      if (kind == ContainerKind::MovableList && v.kind == K::ListSet) {
        WF_TRY(PeerID peer, block_peer_at(tables, v.peer_idx));
        if (v.lamport > UINT32_MAX) return base::Err(block_corruption());
        return OpContent(ListSet{std::make_shared<const SetListOp>(SetListOp{IdLp{peer, Lamport(v.lamport)}, v.value})});
      }
      return base::Err(block_corruption());
    case ContainerKind::Tree: return decode_tree(v, tables, op_id);
    case ContainerKind::Counter:
      if (v.kind == K::I64) return OpContent(CounterOp{static_cast<double>(v.number)});
      if (v.kind == K::F64) return OpContent(CounterOp{v.f64});
      return base::Err(block_corruption());
    case ContainerKind::Unknown: {
      // A Future value keeps its own number instead of the enumerator's, so that encode_unknown
      // can recover the kind from the byte.
      std::uint8_t number = v.kind == K::Future ? v.future_kind : static_cast<std::uint8_t>(v.kind);
      return OpContent(UnknownOp{prop, std::make_shared<const UnknownOpValue>(own_unknown(v, number))});
    }
  }
  return base::Err(block_corruption());
}

// Contents without a branch here pass unchanged, since ok starts out true.
base::Result<void, KelmError> validate_list_op(const OpContent& c) {
  constexpr std::int64_t L = kMaxListPosition;
  bool ok = true;
  if (auto* a = std::get_if<ListInsert>(&c)) {
    ok = a->pos <= L;
  } else if (auto* a = std::get_if<ListInsertText>(&c)) {
    ok = a->pos <= L;
  } else if (auto* a = std::get_if<ListDelete>(&c)) {
    // Widened to 64 bits so that adding pos and len cannot overflow.
    const std::int64_t pos = a->span.pos, len = a->span.signed_len;
    // A negative length deletes backwards from pos, so the far end is pos + len + 1: pos 5 with
    // len -3 reaches down to 3, while pos 1 with len -3 would reach -1 and is refused. For a
    // positive length the last position is pos + len - 1. A zero length is refused outright.
    if (len == 0 || pos > L) ok = false;
    else if (len > 0) ok = pos + len - 1 <= L;
    else ok = pos + len + 1 >= 0 && pos + len + 1 <= L;
  } else if (auto* a = std::get_if<ListMove>(&c)) {
    ok = a->from <= L && a->to <= L;
  } else if (auto* a = std::get_if<StyleStart>(&c)) {
    // The strict comparison refuses empty and reversed style ranges as well as those past the
    // limit.
    ok = a->op->start <= L && a->op->end <= L && a->op->start < a->op->end;
  }
  if (ok) return {};
  return base::Err(KelmError::decode_error("Sequence op position is out of range: " + list_op_debug(c)));
}

}  // namespace kelm
