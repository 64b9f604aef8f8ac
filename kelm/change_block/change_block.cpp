// Encoding and decoding of change blocks (see change_block.hpp).
//
// Beyond what the format itself rules out, the decoder refuses blocks that no encoder writes and
// that the rest of the engine cannot hold: a block authored by the reserved peer 2^64 - 1 (the
// marker of deleted tree nodes), op rows of length 0, changes whose counters run backwards,
// lamports of one peer that run backwards (a later change must start at or after the end of the
// one before), and op rows that cross the end of their change. Each would otherwise reach the
// graph or the states as ids that overlap or repeat. A change with no ops, as the encoder writes
// an empty change, is accepted.
#include "kelm/change_block/change_block.hpp"

#include <algorithm>
#include <array>

#include "kelm/change_block/block_corruption.hpp"
#include "kelm/change_block/block_tables.hpp"
#include "kelm/change_block/leb_reader.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

// A section body that is cut short is reported through here as EndOfInput too, so a truncated
// block gives the same message wherever it breaks off.
KelmError envelope_error(LebFault fault) {
  return KelmError::decode_error(fault == LebFault::EndOfInput
                                     ? "Decode block error Hit the end of buffer, expected more data"
                                     : "Decode block error Found a varint that didn't terminate. Is the usize too "
                                       "big for this platform?");
}

// A block's op rows may stand for at most this many ops beyond 16 per byte of the block.
constexpr std::size_t kBaseOpRows = 65536;

using ContainerRegister = IndexRegister<ContainerID, ContainerIDHash>;

// *data is set only when the result is true. It borrows from the op and is valid only while the op
// lives.
bool is_tree_move_or_create(const Op& op, const TreeOpData** data) {
  auto* tree = std::get_if<TreeOp>(&op.content);
  if (!tree || tree->op->kind == TreeOpKind::Delete) return false;
  *data = tree->op.get();
  return true;
}

// Counter start and length must fit a signed 32-bit counter.
base::Result<void, KelmError> check_counter_numbers(const BlockNumbers& n) {
  // The comparison is made on the unsigned 64-bit numbers, so 2147483648 is refused before a cast
  // could turn it negative.
  if (n.counter_start > std::uint64_t(INT32_MAX) || n.counter_len > std::uint64_t(INT32_MAX)) {
    return base::Err(block_corruption());
  }
  return {};
}

// The number check comes first because decode_block_header works from these numbers.
base::Result<DecodedBlockHeader, KelmError> header_of(const ChangeBlockEnvelope& e) {
  WF_TRY_VOID(check_counter_numbers(e.numbers));
  WF_TRY(auto header, decode_block_header(e.header, e.numbers));
  // The reserved peer marks deleted tree nodes; no document can author a change with it.
  if (header.peer == kPeerIdMax) return base::Err(KelmError::decode_error("Decode block error: reserved peer"));
  return header;
}

// The header the caller keeps for the block, or the block's own.
base::Result<DecodedBlockHeader, KelmError> given_or_decoded(const ChangeBlockEnvelope& e,
                                                            const DecodedBlockHeader* given) {
  // A given header saves decoding the header section again; the result is a copy, which the caller
  // may then change.
  if (given) return *given;
  return header_of(e);
}

// The header's caches, filled on first use; the decoders read them in place.
base::Result<const std::vector<InternalString>*, KelmError> keys_of(const ChangeBlockEnvelope& e, DecodedBlockHeader& h) {
  // The pointer leads into the cache, so it is good only while the header's caches live. A failed
  // decode stores nothing, and a later call tries again.
  if (!h.caches->keys) {
    WF_TRY(auto keys, decode_block_keys(e.keys));
    h.caches->keys = std::move(keys);
  }
  return &*h.caches->keys;
}

base::Result<const std::vector<ContainerID>*, KelmError> container_ids_of(const ChangeBlockEnvelope& e,
                                                                         DecodedBlockHeader& h) {
  if (!h.caches->container_ids) {
    // Root containers are named by key index, so the key list has to be there first. Filling this
    // cache therefore fills the key cache as well.
    WF_TRY(auto keys, keys_of(e, h));
    WF_TRY(auto ids, decode_container_section(e.containers, h.peers, *keys));
    h.caches->container_ids = std::move(ids);
  }
  return &*h.caches->container_ids;
}

}  // namespace

// Five numbers, then eight sections that each follow their length. Nothing labels a section, so
// read_block_envelope must list its fields in this same order.
void write_block_envelope(Bytes& out, const BlockNumbers& n, std::span<const BytesView, 8> sections) {
  for (std::uint64_t v : {n.counter_start, n.counter_len, n.lamport_start, n.lamport_len, n.n_changes}) {
    write_uleb128(out, v);
  }
  for (BytesView section : sections) {
    write_uleb128(out, section.size());
    append(out, section);
  }
}

// Adds up exactly what write_block_envelope appends, so the two must change together. A section of
// 200 bytes counts 202, as its length takes two bytes.
std::size_t block_envelope_size(const BlockNumbers& n, std::span<const BytesView, 8> sections) {
  std::size_t size = 0;
  for (std::uint64_t v : {n.counter_start, n.counter_len, n.lamport_start, n.lamport_len, n.n_changes}) {
    size += uleb128_len(v);
  }
  for (BytesView section : sections) size += uleb128_len(section.size()) + section.size();
  return size;
}

// The sections in the result are views into the given bytes, which must outlive the envelope and
// whatever still reads from it.
base::Result<ChangeBlockEnvelope, KelmError> read_block_envelope(BytesView bytes) {
  ByteReader in(bytes);
  ChangeBlockEnvelope e;
  for (std::uint64_t* field : {&e.numbers.counter_start, &e.numbers.counter_len, &e.numbers.lamport_start,
                               &e.numbers.lamport_len, &e.numbers.n_changes}) {
    auto v = read_leb_bounded(in, 5, 15);
    if (!v) return base::Err(envelope_error(v.error()));
    *field = *v;
  }
  for (BytesView* section : {&e.header, &e.meta, &e.containers, &e.keys, &e.positions, &e.ops, &e.delete_ids,
                             &e.values}) {
    auto len = read_leb_bounded(in, 10, 1);
    if (!len) return base::Err(envelope_error(len.error()));
    auto body = in.read_bytes(*len);
    // The length itself was readable, but fewer bytes are left than it promises.
    if (!body) return base::Err(envelope_error(LebFault::EndOfInput));
    *section = *body;
  }
  return e;
}

// Works in passes, since rows refer to tables by index: containers first, then tree positions,
// then the ops, and last the sections built from the filled registers. The changes must come from
// one peer in counter order, because only the first one's peer is recorded and the spans are
// measured from the first change to the last.
base::Result<EncodedBlock, KelmError> encode_change_block(std::span<const Change> changes,
                                                          const ContainerTable& table, bool with_header) {
  if (changes.empty()) panic("Empty block");
  BlockRegisters registers;
  // The author is registered before any other peer, so it takes the first place in the peer table.
  registers.peers.register_index(changes.front().id.peer);
  ContainerRegister containers;
  std::vector<std::uint32_t> op_containers;
  std::vector<ContainerType> op_types;
  bool has_tree = false;
  for (const Change& c : changes) {
    for (const Op& op : c.ops) {
      auto id = table.id_of(op.container);
      if (!id) return base::Err(KelmError::unknown("Encode block error: op of an unregistered container"));
      // op_containers and op_types get one entry per op in visiting order; the encoding pass below
      // walks the ops the same way and finds them by a running index.
      op_containers.push_back(containers.register_index(*id));
      op_types.push_back(id->container_type());
      has_tree = has_tree || std::holds_alternative<TreeOp>(op.content);
    }
  }
  if (has_tree) {
    for (const Change& c : changes) {
      for (const Op& op : c.ops) {
        const TreeOpData* data = nullptr;
        if (is_tree_move_or_create(op, &data)) registers.positions.emplace(data->position, 0);
      }
    }
    std::uint32_t rank = 0;
    // Ranks follow the map's order: if 80 was inserted before 40, 40 still gets 0 and 80 gets 1.
    // This matches the order in which the positions section is written.
    for (auto& [position, index] : registers.positions) index = rank++;
  }
  std::vector<OpRow> rows;
  std::vector<DeleteIdRow> delete_rows;
  Bytes values;
  values.reserve(128);
  const KeyRegister key_register = registers.key_register();
  std::size_t i = 0;
  for (const Change& c : changes) {
    for (const Op& op : c.ops) {
      // encode_op goes first because it yields the value to write, and it may add to the registers
      // and to delete_rows. Rows, values and delete rows thus all grow in op order, which the
      // decoder relies on.
      EncodedOp encoded = encode_op(op.content, op_types[i], registers, delete_rows);
      std::uint8_t kind = write_block_value(values, encoded.value, key_register);
      rows.push_back(OpRow{op_containers[i], encoded.prop, kind, atom_len(op)});
      ++i;
    }
  }
  // Must come before the keys section: it registers root names as keys, and a name added after the
  // key list was written would have an index past its end.
  Bytes container_section = write_container_section(containers.values(), registers);
  Bytes keys = write_keys_section(registers.keys.values());
  Bytes positions = write_positions_section(registers.positions);
  Bytes ops = write_ops_section(rows);
  Bytes delete_ids = write_delete_ids_section(delete_rows);
  // Comes after the ops and containers, so the peer register already holds the peers they refer
  // to.
  WF_TRY(auto meta, encode_block_changes_meta(changes, registers.peers));

  const Change& first = changes.front();
  const Change& last = changes.back();
  BlockNumbers numbers;
  numbers.counter_start = static_cast<std::uint32_t>(first.id.counter);
  // Measured from the first start to the last end: a first change at counter 10 and a last one
  // ending at 25 give 15.
  numbers.counter_len = static_cast<std::uint32_t>(last.ctr_end() - first.id.counter);
  numbers.lamport_start = first.lamport;
  // The span includes gaps between changes. A first lamport of 5 and a last change at lamport 20
  // with 3 ops give 20 + 3 - 5 = 18.
  numbers.lamport_len = static_cast<std::uint32_t>(last.lamport + atom_len(last) - first.lamport);
  numbers.n_changes = changes.size();
  // The order is the format's section order. The array holds views only, so the buffers named here
  // must stay unchanged until the envelope is written.
  const std::array<BytesView, 8> sections{meta.header, meta.meta, container_section, keys,
                                          positions,   ops,       delete_ids,        values};
  EncodedBlock out;
  out.bytes.reserve(block_envelope_size(numbers, sections));
  write_block_envelope(out.bytes, numbers, sections);
  if (with_header) {
    DecodedBlockHeader h;
    h.peer = first.id.peer;
    h.counter = first.id.counter;
    h.n_changes = changes.size();
    // Taken only now, when no further peer can be registered, so the list is complete.
    h.peers = registers.peers.values();
    for (const Change& c : changes) {
      h.counters.push_back(c.id.counter);
      h.lamports.push_back(c.lamport);
      h.deps.push_back(c.deps);
    }
    // counters holds one more entry than there are changes: the end of the last one. The decoder
    // checks for this and uses it to find where the last change stops.
    h.counters.push_back(last.ctr_end());
    // With both caches filled, a decode that is given this header need not read the keys or
    // containers sections again.
    h.caches->keys = registers.keys.values();
    h.caches->container_ids = containers.values();
    out.header = std::move(h);
  }
  return out;
}

base::Result<DecodedBlockHeader, KelmError> read_block_header(BytesView bytes) {
  WF_TRY(auto envelope, read_block_envelope(bytes));
  return header_of(envelope);
}

base::Result<DecodedBlockHeader, KelmError> read_envelope_header(const ChangeBlockEnvelope& envelope) {
  return header_of(envelope);
}

base::Result<DecodedBlockHeader, KelmError> read_block_header_with_arenas(BytesView bytes,
                                                                         const DecodedBlockHeader* given) {
  // Returns without touching the bytes when the container ids are already cached.
  if (given && given->caches->container_ids) return *given;
  WF_TRY(auto envelope, read_block_envelope(bytes));
  WF_TRY(auto header, given_or_decoded(envelope, given));
  WF_TRY_VOID(container_ids_of(envelope, header));
  return header;
}

// Returns a copy of the ids, but also leaves them in the header's cache, so the next call needs no
// envelope.
base::Result<std::vector<ContainerID>, KelmError> block_container_ids(BytesView bytes, DecodedBlockHeader& header) {
  if (header.caches->container_ids) return *header.caches->container_ids;
  WF_TRY(auto envelope, read_block_envelope(bytes));
  WF_TRY(auto ids, container_ids_of(envelope, header));
  return *ids;
}

// Reads just the four numbers at the front, so a block's range can be had without going through
// its sections.
base::Result<BlockRange, KelmError> read_block_range(BytesView bytes) {
  ByteReader in(bytes);
  static constexpr const char* kNames[] = {"Failed to read counter start: ", "Failed to read counter length: ",
                                           "Failed to read lamport start: ", "Failed to read lamport length: "};
  std::uint64_t v[4];
  for (int i = 0; i < 4; ++i) {
    auto n = read_leb_u64_skipping(in);
    if (!n) {
      return base::Err(KelmError::decode_error(std::string(kNames[i]) +
                                               (n.error() == LebFault::EndOfInput
                                                    ? "failed to fill whole buffer"
                                                    : "The number being read is larger than can be represented")));
    }
    v[i] = *n;
    if (i < 2 && *n > std::uint64_t(INT32_MAX)) return base::Err(block_corruption());
    if (i >= 2 && *n > std::uint64_t(UINT32_MAX)) return base::Err(block_corruption());
  }
  // Each number was bounded above, so these 64-bit sums can't wrap. Counter start 2147483640 with
  // length 7 just fits; length 8 is refused.
  if (v[0] + v[1] > std::uint64_t(INT32_MAX) || v[2] + v[3] > std::uint64_t(UINT32_MAX)) return base::Err(block_corruption());
  // Both ends are one past the last: start 10 and length 5 give 10 and 15.
  return BlockRange{Counter(v[0]), Counter(v[0] + v[1]), Lamport(v[2]), Lamport(v[2] + v[3])};
}

// An empty result means that the counter isn't in this block or the peer isn't its author; damaged
// data is an error instead.
base::Result<std::optional<LamportAndTimestamp>, KelmError> lookup_counter_in_block(
    BytesView bytes, PeerID peer, Counter counter, const DecodedBlockHeader* header) {
  using Found = std::optional<LamportAndTimestamp>;
  WF_TRY(auto e, read_block_envelope(bytes));
  const BlockNumbers& n = e.numbers;
  // The zero test has to come first, since n_changes - 1 would wrap. The size test demands at
  // least one header byte for each change after the first, which keeps a huge count from being
  // believed.
  if (n.n_changes == 0 || e.header.size() < n.n_changes - 1) return base::Err(block_corruption());
  std::size_t index = 0;
  Lamport lamport = 0;
  if (header) {
    if (header->n_changes != n.n_changes) return base::Err(block_corruption());
    if (header->peer != peer) return Found();
    const auto& cs = header->counters;
    if (cs.empty() || counter < cs.front() || counter >= cs.back()) return Found();
    // The closing end is left out of the search. With counters 0, 5, 9 and counter 6, the search
    // stops past 5, giving index 1 and an offset of 1. For an empty change, as in 0, 5, 5, 9,
    // counter 5 picks index 2, the change that really holds it.
    auto it = std::upper_bound(cs.begin(), cs.end() - 1, counter);
    index = static_cast<std::size_t>(it - cs.begin()) - 1;
    if (index >= header->lamports.size()) return base::Err(block_corruption());
    // Added at 64 bits so that a sum beyond the lamport range is noticed and not wrapped.
    std::uint64_t l = std::uint64_t(header->lamports[index]) + std::uint64_t(counter - cs[index]);
    if (l > UINT32_MAX) return base::Err(block_corruption());
    lamport = static_cast<Lamport>(l);
  } else {
    WF_TRY_VOID(check_counter_numbers(n));
    // Without a kept header the change is looked up in the encoded header section itself.
    WF_TRY(auto found, find_counter_in_block_header(e.header, n, peer, counter));
    if (!found) return Found();
    index = found->change_index;
    lamport = found->lamport;
  }
  // Fetches the one timestamp at this index from the meta section, so the other parts of the meta
  // are not decoded.
  auto ts = delta_of_delta_value_at(e.meta, static_cast<std::size_t>(n.n_changes), index, INT64_MIN, INT64_MAX);
  if (!ts || !ts->value) return base::Err(block_corruption());
  return Found(LamportAndTimestamp{lamport, *ts->value});
}

base::Result<std::vector<Change>, KelmError> decode_block(BytesView bytes, ContainerTable& table,
                                                          const DecodedBlockHeader* given) {
  WF_TRY(auto envelope, read_block_envelope(bytes));
  WF_TRY(auto header, given_or_decoded(envelope, given));
  return decode_block_changes(envelope, table, header);
}

// Checks the header's shape, decodes the tables, then walks the op rows while reading values and
// delete rows alongside, and touches the container table only at the end.
base::Result<std::vector<Change>, KelmError> decode_block_changes(const ChangeBlockEnvelope& e, ContainerTable& table,
                                                                  DecodedBlockHeader& h) {
  const std::uint64_t n = e.numbers.n_changes;
  // The header may have been kept by the caller, so its count must agree with this envelope before
  // it is used.
  if (n == 0 || n != h.n_changes || e.header.size() < n - 1) return base::Err(block_corruption());
  if (h.counters.size() != n + 1 || h.lamports.size() != n || h.deps.size() != n) return base::Err(block_corruption());
  // Changes may be empty but never run backwards: a negative length would break every
  // counter invariant later on.
  // A peer's later change always follows its earlier ones, so lamports grow at least by each
  // change's length.
  for (std::size_t i = 0; i < n; ++i) {
    // Equal counters pass, as they stand for an empty change.
    if (h.counters[i + 1] < h.counters[i]) return base::Err(block_corruption());
    const std::uint64_t next = std::uint64_t(h.lamports[i]) + std::uint64_t(h.counters[i + 1] - h.counters[i]);
    // A change at lamport 10 with 3 ops needs the next one to start at 13 or later. The last
    // change has no successor to compare with.
    if (i + 1 < n && h.lamports[i + 1] < next) return base::Err(block_corruption());
  }
  WF_TRY(auto meta, decode_change_meta(e.meta, n));
  WF_TRY(const std::vector<InternalString>* key_cache, keys_of(e, h));
  WF_TRY(auto positions, decode_positions_section(e.positions));
  // The keys are cached by now, so this call reuses them and key_cache stays valid.
  WF_TRY(const std::vector<ContainerID>* id_cache, container_ids_of(e, h));
  const std::vector<InternalString>& keys = *key_cache;
  const std::vector<ContainerID>& ids = *id_cache;
  const std::uint64_t counter_len = std::uint64_t(h.counters.back() - h.counters.front());
  // A row stands for at least one op, so there can't be more rows than counters. The second bound
  // follows the block's size: 100 bytes of ops and 400 of values allow 65536 + 16 * 500 = 73536
  // rows, so a block of 1000 counters is capped at 1000.
  const std::size_t max_rows = static_cast<std::size_t>(
      std::min<std::uint64_t>(counter_len, kBaseOpRows + 16 * std::uint64_t(e.ops.size() + e.values.size())));
  WF_TRY(auto rows, decode_ops_section(e.ops, max_rows));
  // The limit allows no more than one delete row for each op row.
  WF_TRY(auto delete_rows, decode_delete_ids_section(e.delete_ids, rows.size()));

  std::vector<Change> changes(static_cast<std::size_t>(n));
  std::uint32_t message_offset = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Change& c = changes[i];
    c.id = ID{h.peer, h.counters[i]};
    c.lamport = h.lamports[i];
    c.deps = h.deps[i];
    c.timestamp = meta.timestamps[i];
    // message_offset carries over from one change to the next, so the messages have to be taken in
    // change order.
    WF_TRY(c.commit_msg, take_commit_message(meta, i, message_offset));
  }
  // Ops name their container by its place in the block's table until every op has decoded;
  // only then are the containers registered, so a block that fails registers nothing.
  if (ids.size() > ContainerIdx::kIndexMask) return base::Err(block_corruption());
  // The container type is the real one; only the index is local to the block.
  auto placeholder = [&](std::uint32_t i) { return ContainerIdx::from_parts(ids[i].container_type(), i); };

  const DecodeTables tables{h.peers, keys, positions};
  // One cursor serves the whole loop, so each delete op takes up where the one before it stopped.
  DeleteRowCursor deletes{delete_rows, 0};
  BlockArenas arenas;
  ValueReader cursor(e.values, e.values.size());
  // Kept at 64 bits so that adding a row's length, up to 2^32 - 1, can't overflow before it is
  // checked.
  std::int64_t running = h.counters.front();
  std::size_t current = 0;
  for (const OpRow& row : rows) {
    // Payloads have no offsets of their own, so each row must read its value in turn. The running
    // counter gives nested values the id of the op they belong to.
    WF_TRY(auto value, read_block_value(row.kind, cursor, keys, h.peer, static_cast<Counter>(running)));
    if (row.container >= ids.size() || row.len == 0) return base::Err(block_corruption());
    // An op belongs to the first change that has room at its counter and must end inside it.
    while (current + 1 < n && running >= h.counters[current + 1]) ++current;
    // With counters 0, 5, 9, a row of length 3 at counter 3 would end at 6, beyond the first
    // change's end at 5, and is refused.
    if (running + row.len > h.counters[current + 1]) return base::Err(block_corruption());
    const ID op_id{h.peer, static_cast<Counter>(running)};
    WF_TRY(auto content, decode_op(ids[row.container], value, row.prop, tables, op_id, deletes, arenas));
    // The content must be as long as its row claims, or the ids of the ops after it would be
    // shifted.
    if (atom_len(content) != row.len) return base::Err(block_corruption());
    push_op_merging(changes[current].ops, Op{op_id.counter, placeholder(row.container), std::move(content)});
    running += row.len;
  }
  // The rows must use up the counters exactly; rows that stop early would leave a change shorter
  // than its header says.
  if (running != h.counters.back()) return base::Err(block_corruption());
  std::vector<ContainerIdx> indices;
  indices.reserve(ids.size());
  // Registered in the block's table order, so entry i of indices belongs to placeholder i.
  for (const ContainerID& id : ids) indices.push_back(table.register_container(id));
  for (Change& c : changes) {
    // Swaps the local index for the real one: if the table gave ids[2] the index 40, each op that
    // held 2 now holds 40.
    for (Op& op : c.ops) op.container = indices[op.container.to_index()];
  }
  for (Change& c : changes) c.ops.shrink_to_fit();
  return changes;
}

// Expects changes whose ops already carry registered containers, as decode_block returns them,
// because op.container is used as the parent.
base::Result<void, KelmError> register_op_children(std::span<const Change> changes, ContainerTable& table) {
  bool loops = false;
  for (const Change& c : changes) {
    for (const Op& op : c.ops) {
      for_each_op_container(op.content, [&](const ContainerID& child) {
        // Once a child has been refused, the short circuit registers no further children of this
        // op, and the check after the callback ends the walk.
        loops = loops || !table.register_child(child, op.container);
      });
      if (loops) return base::Err(KelmError::decode_error(std::string(kContainerOwnAncestor)));
    }
  }
  return {};
}

}  // namespace kelm
