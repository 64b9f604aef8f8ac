/*
 * Turns a movable-list state into bytes and rebuilds the state from them. The encoder writes the
 * visible values, a peer table and four column tables: marks, item ids, element ids and last-set
 * ids. The marks drive the decoder: each row tells how many ids and values to take from the other
 * tables, so both directions must walk the items in the same order. An element id or last-set id
 * is stored only where it differs from the id it would default to. Decoding fails on duplicate
 * ids, on a table that runs short and on ids or values left over.
 */
#include "kelm/container/movable_list/movable_list_state_codec.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "kelm/core/panic.hpp"
#include "kelm/state_codec/peer_table.hpp"
#include "kelm/state_codec/state_columns.hpp"
#include "kelm/state_codec/state_value_codec.hpp"

namespace kelm {

namespace {

constexpr std::string_view kPrefix = kMovableListDecodePrefix;

KelmError fail(std::string_view detail) { return state_decode_error(kPrefix, detail); }
// The column readers report errors as plain strings, so this overload puts the codec's prefix and
// the failing step in front of them.
KelmError fail(std::string_view detail, const std::string& inner) {
  return KelmError::decode_error(std::string(kPrefix) + std::string(detail) + inner);
}

// One row per visible item, preceded by a sentinel row that stands for the start of the list.
struct ItemMark {
  // Invisible items between this visible item and the next one, or the end of the list.
  std::uint64_t invisible_after;
  // True when the element's id equals the id of the item it sits on; no element id is stored then.
  bool on_own_item;
  // True when the value id equals the element id; no last-set id is stored then.
  bool value_never_set;
};

class ItemMarks {
 public:
  explicit ItemMarks(const std::vector<BytesView>& c) : invisible_(c[0]), own_(c[1]), never_set_(c[2]) {}
  // Advances all three columns in step. An empty optional is the normal end of the rows, while a
  // malformed column gives an error.
  base::Result<std::optional<ItemMark>, std::string> next() {
    WF_TRY(auto a, invisible_.next());
    WF_TRY(auto b, own_.next());
    WF_TRY(auto c, never_set_.next());
    if (!a || !b || !c) return std::optional<ItemMark>();
    return std::optional<ItemMark>(ItemMark{*a, *b, *c});
  }

 private:
  DeltaColumn<std::uint64_t> invisible_;
  BoolColumn own_, never_set_;
};

struct ItemIdRow {
  std::uint64_t peer_idx;
  // The lamport is stored as its difference from the counter, which stays constant over a run of
  // ids where both rise together.
  std::int32_t counter, lamport_delta;
};

class ItemIds {
 public:
  explicit ItemIds(const std::vector<BytesView>& c) : peers_(c[0]), counters_(c[1]), deltas_(c[2]) {}
  base::Result<std::optional<ItemIdRow>, std::string> next() {
    WF_TRY(auto a, peers_.next());
    WF_TRY(auto b, counters_.next());
    WF_TRY(auto c, deltas_.next());
    if (!a || !b || !c) return std::optional<ItemIdRow>();
    return std::optional<ItemIdRow>(ItemIdRow{*a, *b, *c});
  }

 private:
  DeltaColumn<std::uint64_t> peers_;
  DeltaColumn<std::int32_t> counters_, deltas_;
};

struct LpRow {
  std::uint64_t peer_idx;
  std::uint32_t lamport;
};

class LpIds {
 public:
  explicit LpIds(const std::vector<BytesView>& c) : peers_(c[0]), lamports_(c[1]) {}
  base::Result<std::optional<LpRow>, std::string> next() {
    WF_TRY(auto a, peers_.next());
    WF_TRY(auto b, lamports_.next());
    if (!a || !b) return std::optional<LpRow>();
    return std::optional<LpRow>(LpRow{*a, *b});
  }

 private:
  DeltaColumn<std::uint64_t> peers_;
  DeltaColumn<std::uint32_t> lamports_;
};

struct Tables {
  std::vector<BytesView> marks, item_ids, element_ids, last_set_ids;
};

// The order of the tables and their column counts (3, 3, 2, 2) must match what the encoder writes.
base::Result<Tables, std::string> read_tables(CompactReader& in) {
  WF_TRY_VOID(read_field_count(in, 4));
  Tables t;
  WF_TRY(t.marks, read_column_table(in, 3));
  WF_TRY(t.item_ids, read_column_table(in, 3));
  WF_TRY(t.element_ids, read_column_table(in, 2));
  WF_TRY(t.last_set_ids, read_column_table(in, 2));
  return t;
}

// The next list item id, with the messages of the caller's kind of item.
base::Result<IdFull, KelmError> next_item_id(ItemIds& ids, const std::vector<PeerID>& peers, const char* missing,
                                             const char* invalid) {
  auto row = ids.next();
  if (!row) return base::Err(fail(invalid, row.error()));
  if (!*row) return base::Err(fail(missing));
  WF_TRY(PeerID peer, peer_at(peers, (*row)->peer_idx, kPrefix));
  WF_TRY(Lamport lamport, decode_state_lamport((*row)->counter, (*row)->lamport_delta, kPrefix));
  return IdFull{peer, lamport, (*row)->counter};
}

base::Result<IdLp, KelmError> next_lp(LpIds& ids, const std::vector<PeerID>& peers, const char* missing,
                                      const char* invalid) {
  auto row = ids.next();
  if (!row) return base::Err(fail(invalid, row.error()));
  if (!*row) return base::Err(fail(missing));
  WF_TRY(PeerID peer, peer_at(peers, (*row)->peer_idx, kPrefix));
  return IdLp{peer, (*row)->lamport};
}

// Run after the marks are used up: a row still present means the marks asked for fewer ids than
// the table holds.
template <class Source>
base::Result<void, KelmError> expect_exhausted(Source& source, const char* unused, const char* invalid) {
  auto row = source.next();
  if (!row) return base::Err(fail(invalid, row.error()));
  if (*row) return base::Err(fail(unused));
  return {};
}

}  // namespace

void movable_list_state_encode(const MovableListState& state, Bytes& out) {
  encode_value_list(state.get_value().as_list(), out);
  PeerRegister peers;
  // The first entry belongs to the sentinel and counts the invisible items ahead of the first
  // visible one. For items x A x x B, with x invisible, the column becomes 1, 2, 0.
  std::vector<std::uint64_t> invisible{0};
  BoolRleEncoder own, never_set;
  // The sentinel needs a value in both flag columns to keep them as long as the invisible counts.
  // True matches the absence of stored ids, and the decoder ignores it.
  own.append(true);
  never_set.append(true);
  std::vector<std::uint64_t> item_peers, element_peers, set_peers;
  std::vector<std::int32_t> item_counters, item_deltas;
  std::vector<std::uint32_t> element_lamports, set_lamports;
  state.for_each_item([&](const MovableListItem& item) {
    item_peers.push_back(peers.register_index(item.id.peer));
    item_counters.push_back(item.id.counter);
    // The subtraction wraps in unsigned arithmetic and the cast makes it signed: lamport 12 with
    // counter 5 gives 7, lamport 3 with counter 5 gives -2.
    item_deltas.push_back(static_cast<std::int32_t>(item.id.lamport - static_cast<std::uint32_t>(item.id.counter)));
    if (!item.pointed_by) {
      ++invisible.back();
      return;
    }
    const MovableListElement* e = state.element(*item.pointed_by);
    if (!e) panic("no entry found for key");
    IdLp elem_id = item.pointed_by->to_idlp();
    bool on_own_item = elem_id == item.id.idlp();
    // The comparison is with the element id, not the item id, so an element that was moved but
    // never set again still needs no last-set id.
    bool never_set_again = e->value_id == elem_id;
    invisible.push_back(0);
    own.append(on_own_item);
    never_set.append(never_set_again);
    if (!on_own_item) {
      element_peers.push_back(peers.register_index(elem_id.peer));
      element_lamports.push_back(elem_id.lamport);
    }
    if (!never_set_again) {
      set_peers.push_back(peers.register_index(e->value_id.peer));
      set_lamports.push_back(e->value_id.lamport);
    }
  });
  // Peer indexes are handed out during the walk above, so the table is complete only now. It still
  // has to precede the columns, because the decoder resolves indexes against it.
  write_peer_table(out, peers.values());
  write_uleb128(out, 4);
  write_column_table(out, {encode_delta_column(invisible.begin(), invisible.end()), own.finish(), never_set.finish()});
  write_column_table(out, {encode_delta_column(item_peers.begin(), item_peers.end()),
                           encode_delta_column(item_counters.begin(), item_counters.end()),
                           encode_delta_column(item_deltas.begin(), item_deltas.end())});
  write_column_table(out, {encode_delta_column(element_peers.begin(), element_peers.end()),
                           encode_delta_column(element_lamports.begin(), element_lamports.end())});
  write_column_table(out, {encode_delta_column(set_peers.begin(), set_peers.end()),
                           encode_delta_column(set_lamports.begin(), set_lamports.end())});
}

// The visible values come in separately from the bytes and are matched to the visible items by
// position.
base::Result<MovableListState, KelmError> decode_movable_list_state(const KelmValue& value, BytesView bytes) {
  CompactReader in(bytes);
  WF_TRY(std::vector<PeerID> peers, read_peer_table(in, kPrefix));
  MovableListState state;
  auto tables = read_tables(in);
  if (!tables) return base::Err(fail(": invalid metadata: ", tables.error()));
  if (!value.is_list()) return base::Err(fail(": value is not a list"));
  const KelmList& values = value.as_list();
  std::size_t next_value = 0;
  ItemMarks marks(tables->marks);
  ItemIds item_ids(tables->item_ids);
  LpIds element_ids(tables->element_ids), last_set_ids(tables->last_set_ids);
  std::uint64_t invisible = 0;
  std::unordered_set<IdLp, IdLpHash> seen_items;
  std::unordered_set<CompactIdLp, CompactIdLpHash> seen_elements;
  // Items count as duplicates when peer and lamport agree, whatever their counter, since the state
  // indexes items by that pair.
  auto add_item = [&](const IdFull& id) -> base::Result<void, KelmError> {
    if (!seen_items.insert(id.idlp()).second) return base::Err(fail(": duplicate list item id"));
    return {};
  };
  bool sentinel = true;
  while (true) {
    auto mark = marks.next();
    if (!mark) return base::Err(fail(": invalid item: ", mark.error()));
    if (!*mark) break;
    if (!sentinel) {
      WF_TRY(IdFull item_id, next_item_id(item_ids, peers, ": missing list item id", ": invalid list item id: "));
      WF_TRY_VOID(add_item(item_id));
      IdLp elem_lp = item_id.idlp();
      if (!(*mark)->on_own_item) {
        WF_TRY(elem_lp, next_lp(element_ids, peers, ": missing element id", ": invalid element id: "));
      }
      // Taken after the element id is settled: for item lamport 12 holding element lamport 3, an
      // unset value gets 3, not 12.
      IdLp last_set = elem_lp;
      if (!(*mark)->value_never_set) {
        WF_TRY(last_set, next_lp(last_set_ids, peers, ": missing last set id", ": invalid last set id: "));
      }
      if (next_value >= values.size()) return base::Err(fail(": missing list value"));
      auto elem_id = CompactIdLp::try_new(elem_lp.peer, elem_lp.lamport);
      if (!elem_id) return base::Err(fail(": element id lamport out of range"));
      // An element may sit on one item only, so a second item naming it is rejected before it
      // reaches the state.
      if (!seen_elements.insert(*elem_id).second) return base::Err(fail(": duplicate element id"));
      state.push(item_id, NewMovableListElement{values[next_value++], *elem_id, last_set});
    }
    sentinel = false;
    const std::uint64_t after = (*mark)->invisible_after;
    // Comparing with the remaining allowance avoids overflow in a sum, as the running total never
    // exceeds the limit. The check comes before the loop, so a huge count fails before any of its
    // items are added.
    if (after > kMaxDecodedInvisibleItems - invisible) return base::Err(fail(": too many list items"));
    invisible += after;
    for (std::uint64_t i = 0; i < after; ++i) {
      WF_TRY(IdFull id, next_item_id(item_ids, peers, ": missing invisible list item id",
                                     ": invalid invisible list item id: "));
      WF_TRY_VOID(add_item(id));
      state.push(id, std::nullopt);
    }
  }
  // Even an empty list is encoded with the sentinel row, so no rows at all is an error.
  if (sentinel) return base::Err(fail(": missing sentinel item"));
  WF_TRY_VOID(expect_exhausted(element_ids, ": unused element id", ": invalid extra element id: "));
  WF_TRY_VOID(expect_exhausted(item_ids, ": unused list item id", ": invalid extra list item id: "));
  WF_TRY_VOID(expect_exhausted(last_set_ids, ": unused last set id", ": invalid extra last set id: "));
  if (next_value < values.size()) return base::Err(fail(": unused list value"));
  return state;
}

// Expects the value list first, as the encoder writes it, and passes the rest of the body on as
// the state bytes.
base::Result<MovableListState, KelmError> decode_movable_list_state_body(BytesView body) {
  WF_TRY(ValueSection section, decode_value_list_section(body));
  return decode_movable_list_state(section.value, section.rest);
}

}  // namespace kelm
