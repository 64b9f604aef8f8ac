#include "kelm/container/list/list_state_codec.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kelm/core/panic.hpp"
#include "kelm/state_codec/peer_table.hpp"
#include "kelm/state_codec/state_columns.hpp"
#include "kelm/state_codec/state_value_codec.hpp"

namespace kelm {

namespace {

struct IdRow {
  std::uint64_t peer_idx;
  std::int32_t counter;
  std::int32_t lamport_delta;
};

KelmError id_table_error(const std::string& detail) {
  return KelmError::decode_error(std::string(kListStateDecodePrefix) + ": invalid id table: " + detail);
}

struct IdRows {
  // At most one more than the values: beyond that the count alone matters.
  std::vector<IdRow> kept;
  std::uint64_t count = 0;
};

// One column of the table read to its end: its first max_kept values, and how many it holds.
template <class T>
base::Result<std::uint64_t, std::string> read_whole_column(BytesView bytes, std::size_t max_kept, std::vector<T>& kept) {
  DeltaColumn<T> column(bytes);
  while (kept.size() < max_kept) {
    WF_TRY(std::optional<T> v, column.next());
    if (!v) return std::uint64_t(kept.size());
    kept.push_back(*v);
  }
  // A few bytes of runs can describe a billion rows: the rest is read a run at a time.
  ColumnRest rest = column.skip_rest();
  if (rest.fault) return base::Err(*rest.fault);
  return kept.size() + rest.rows;
}

// Every column is read to its end, so that a fault anywhere in the table is its fault, also
// past the end of a shorter column; the table has as many rows as its shortest column.
base::Result<IdRows, std::string> read_id_rows(CompactReader& in, std::size_t max_kept) {
  WF_TRY_VOID(read_field_count(in, 1));
  WF_TRY(std::vector<BytesView> columns, read_leading_columns(in, 3));
  std::vector<std::uint64_t> peers;
  std::vector<std::int32_t> counters, deltas;
  WF_TRY(std::uint64_t peer_rows, read_whole_column(columns[0], max_kept, peers));
  WF_TRY(std::uint64_t counter_rows, read_whole_column(columns[1], max_kept, counters));
  WF_TRY(std::uint64_t delta_rows, read_whole_column(columns[2], max_kept, deltas));
  IdRows rows;
  rows.count = std::min({peer_rows, counter_rows, delta_rows});
  const std::size_t kept = std::min({peers.size(), counters.size(), deltas.size()});
  rows.kept.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) rows.kept.push_back(IdRow{peers[i], counters[i], deltas[i]});
  return rows;
}

}  // namespace

void list_state_encode(const ListState& state, Bytes& out) {
  encode_value_list(state.collect_values(), out);
  PeerRegister peers;
  std::vector<std::uint64_t> peer_idx;
  std::vector<std::int32_t> counters, deltas;
  state.for_each([&](const ListElem& e) {
    peer_idx.push_back(peers.register_index(e.id.peer));
    counters.push_back(e.id.counter);
    deltas.push_back(static_cast<std::int32_t>(e.id.lamport - static_cast<std::uint32_t>(e.id.counter)));
  });
  write_peer_table(out, peers.values());
  write_uleb128(out, 1);
  write_column_table(out, {encode_delta_column(peer_idx.begin(), peer_idx.end()),
                           encode_delta_column(counters.begin(), counters.end()),
                           encode_delta_column(deltas.begin(), deltas.end())});
}

base::Result<ListState, KelmError> decode_list_state(const KelmValue& value, BytesView bytes) {
  CompactReader in(bytes);
  WF_TRY(std::vector<PeerID> peers, read_peer_table(in, kListStateDecodePrefix));
  if (!value.is_list()) panic("the list value section is not a list");
  const KelmList& values = value.as_list();
  auto rows = read_id_rows(in, values.size() + 1);
  if (!rows) return base::Err(id_table_error(rows.error()));
  if (rows->count != values.size()) {
    return base::Err(KelmError::decode_error(std::string(kListStateDecodePrefix) + ": id/value length mismatch"));
  }
  ListState state;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const IdRow& row = rows->kept[i];
    WF_TRY(PeerID peer, peer_at(peers, row.peer_idx, kListStateDecodePrefix));
    WF_TRY(Lamport lamport, decode_state_lamport(row.counter, row.lamport_delta, kListStateDecodePrefix));
    state.insert(i, values[i], IdFull{peer, lamport, row.counter});
  }
  return state;
}

base::Result<ListState, KelmError> decode_list_state_body(BytesView body) {
  WF_TRY(ValueSection section, decode_value_list_section(body));
  return decode_list_state(section.value, section.rest);
}

}  // namespace kelm
