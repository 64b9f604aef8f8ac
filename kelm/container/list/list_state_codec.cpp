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

// Every row is read, so that a fault anywhere in the table is its fault; rows beyond max_kept
// are read a run at a time and only counted (a few bytes of runs can describe a billion rows).
base::Result<IdRows, std::string> read_id_rows(CompactReader& in, std::size_t max_kept) {
  WF_TRY_VOID(read_field_count(in, 1));
  WF_TRY(std::vector<BytesView> columns, read_column_table(in, 3));
  DeltaColumn<std::uint64_t> peers(columns[0]);
  DeltaColumn<std::int32_t> counters(columns[1]);
  DeltaColumn<std::int32_t> deltas(columns[2]);
  IdRows rows;
  while (rows.kept.size() < max_kept) {
    WF_TRY(std::optional<std::uint64_t> p, peers.next());
    WF_TRY(std::optional<std::int32_t> c, counters.next());
    WF_TRY(std::optional<std::int32_t> d, deltas.next());
    if (!p || !c || !d) {
      rows.count = rows.kept.size();
      return rows;
    }
    rows.kept.push_back(IdRow{*p, *c, *d});
  }
  // Read in step, the columns end at the first row where one of them ends or fails, and the
  // first column in order to stop there decides which.
  const ColumnRest rests[] = {peers.skip_rest(), counters.skip_rest(), deltas.skip_rest()};
  std::uint64_t shortest = UINT64_MAX;
  for (const auto& rest : rests) shortest = std::min(shortest, rest.rows);
  for (const auto& rest : rests) {
    if (rest.rows != shortest) continue;
    if (rest.fault) return base::Err(*rest.fault);
    break;
  }
  rows.count = rows.kept.size() + shortest;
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
