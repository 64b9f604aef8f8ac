/*
 * Rebuilds from a stored block's columns just the changes and ops that reach into [from, to), then
 * hands them to check_known_overlap, so encoded and parsed blocks are judged by the same
 * comparison. The decoding walks the op rows with a running counter, reading values and delete
 * rows through cursors that only move forward. A failure anywhere on that walk ends as
 * CannotCheck, which says nothing about whether a conflict exists.
 */
#include "kelm/oplog/encoded_overlap.hpp"

#include <algorithm>

#include "kelm/change_block/block_tables.hpp"
#include "kelm/change_block/block_value.hpp"
#include "kelm/change_block/change_block.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/oplog/import_checks.hpp"

namespace kelm {

namespace {

// Op rows one block may claim before its bytes are looked at: a few bytes of runs could
// otherwise stand for billions of rows.
std::size_t max_op_rows(const ChangeBlockEnvelope& e, std::uint64_t counter_len) {
  // The cap grows with the encoded size: 100 bytes of ops and values allow at most 65536 + 1600 =
  // 67136 rows. A block spanning 50 counters gets 50, since a valid row covers at least one
  // counter.
  return static_cast<std::size_t>(std::min<std::uint64_t>(counter_len, 65536 + 16 * std::uint64_t(e.ops.size() + e.values.size())));
}

bool text_is_valid(const OpContent& content) {
  const auto* text = std::get_if<ListInsertText>(&content);
  if (!text) return true;
  std::string_view bytes = text->slice.bytes();
  return is_valid_utf8(BytesView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The block's changes that reach into [from, to), each with only the ops from `from` on; its
// containers registered in `local` alone. None when the block does not decode.
std::optional<std::vector<Change>> decode_overlapping(BytesView block, PeerID peer, Counter from, Counter to,
                                                      const DecodedBlockHeader* given, SimpleContainerTable& local) {
  auto envelope = read_block_envelope(block);
  if (!envelope) return std::nullopt;
  auto header = read_block_header_with_arenas(block, given);
  if (!header || header->peer != peer) return std::nullopt;
  const DecodedBlockHeader& h = *header;
  const std::size_t n = static_cast<std::size_t>(h.n_changes);
  // counters holds the start of each change plus the end of the block, hence n + 1 entries; the
  // loop below relies on that when it reads counters[current + 1].
  if (n == 0 || h.counters.size() != n + 1 || h.deps.size() != n || !h.caches->keys || !h.caches->container_ids) {
    return std::nullopt;
  }
  const std::vector<InternalString>& keys = *h.caches->keys;
  const std::vector<ContainerID>& ids = *h.caches->container_ids;
  auto positions = decode_positions_section(envelope->positions);
  const std::uint64_t counter_len = std::uint64_t(std::int64_t(h.counters.back()) - h.counters.front());
  auto rows = decode_ops_section(envelope->ops, max_op_rows(*envelope, counter_len));
  if (!positions || !rows) return std::nullopt;
  auto delete_rows = decode_delete_ids_section(envelope->delete_ids, rows->size());
  if (!delete_rows) return std::nullopt;

  std::vector<Change> changes;
  const DecodeTables tables{h.peers, keys, *positions};
  DeleteRowCursor deletes{*delete_rows, 0};
  BlockArenas arenas;
  ValueReader cursor(envelope->values, envelope->values.size());
  std::int64_t running = h.counters.front();
  std::size_t current = 0;
  for (const OpRow& row : *rows) {
    if (running >= to) break;
    // Rows before `from` are decoded too: values and delete rows are read in sequence, so skipping
    // one would leave the cursors on the wrong entry for later rows.
    auto value = read_block_value(row.kind, cursor, keys, h.peer, static_cast<Counter>(running));
    if (!value || row.container >= ids.size() || row.len == 0) return std::nullopt;
    while (current + 1 < n && running >= h.counters[current + 1]) ++current;
    // A row must end inside its change: with changes starting at 0 and 6, a row at 4 of length 3
    // would end at 7, and the block is refused.
    if (running + row.len > h.counters[current + 1]) return std::nullopt;
    const ID op_id{h.peer, static_cast<Counter>(running)};
    auto content = decode_op(ids[row.container], *value, row.prop, tables, op_id, deletes, arenas);
    if (!content || atom_len(*content) != row.len || !text_is_valid(*content)) return std::nullopt;
    running += row.len;
    // running is already the row's end here. With from = 10, a row over [8, 10) is dropped, while
    // one over [8, 12) is kept whole, so the first op may begin before `from`.
    if (running <= from) continue;
    // The change keeps its stored start counter even when its first ops were dropped, so its deps
    // stay tied to the right counter.
    if (changes.empty() || changes.back().id.counter != h.counters[current]) {
      Change c;
      c.id = ID{h.peer, h.counters[current]};
      c.deps = h.deps[current];
      changes.push_back(std::move(c));
    }
    changes.back().ops.push_back(Op{op_id.counter, local.register_container(ids[row.container]), std::move(*content)});
  }
  return changes;
}

}  // namespace

EncodedOverlapResult check_known_overlap_encoded(BytesView block, const Change& incoming, Counter from, Counter to,
                                                 const ContainerTable* incoming_arena,
                                                 const DecodedBlockHeader* header, bool lenient) {
  // Containers can only be compared by identity, which needs the incoming side's arena.
  if (!incoming_arena) return {};
  SimpleContainerTable local;
  auto stored = decode_overlapping(block, incoming.id.peer, from, to, header, local);
  if (!stored) return {};
  auto r = check_known_overlap(std::span<const Change>(*stored), incoming, from, to, OpArenas{incoming_arena, &local, lenient});
  if (!r) {
    const KelmError& e = r.error();
    return {EncodedOverlap::Conflict, e.id()};
  }
  return {EncodedOverlap::NoConflict, {}};
}

}  // namespace kelm
