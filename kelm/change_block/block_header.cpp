/*
 * Writes and reads the header and meta sections of a change block. The encoder gathers each field
 * of the changes in its own column and joins the columns in a fixed order, which both header
 * readers follow because a column's start is known only once the one before it is decoded. The
 * last change's length and lamport are not stored; readers derive them from the block numbers. One
 * reader rebuilds the whole header, while the other finds the change and lamport of one counter
 * and uses the same helpers for the peer table, change lengths and dependency columns.
 */
#include "kelm/change_block/block_header.hpp"

#include <algorithm>
#include <limits>

#include "kelm/change_block/block_corruption.hpp"
#include "kelm/change_block/leb_reader.hpp"
#include "kelm/columnar/columns.hpp"
#include "kelm/core/diagnostics.hpp"

namespace kelm {

namespace {

KelmError block_error(std::string_view what) { return KelmError::decode_error("Decode block error: " + std::string(what)); }

KelmError leb_error(LebFault fault) {
  return KelmError::decode_error(fault == LebFault::EndOfInput
                                     ? "Decode block error failed to fill whole buffer"
                                     : "Decode block error The number being read is larger than can be represented");
}

// The sum is formed in 64 bits, so two 32-bit operands can't overflow before the range test.
// INT32_MAX plus 1 gives nullopt.
std::optional<std::int32_t> add_i32(std::int64_t a, std::int64_t b) {
  std::int64_t s = a + b;
  if (s < INT32_MIN || s > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(s);
}

// lamport_start + lamport_len - len in unsigned 32-bit arithmetic, refusing overflow either way.
std::optional<Lamport> last_lamport(const BlockNumbers& n, std::uint32_t len) {
  // The unsigned sum may wrap here without harm, because the next line refuses either operand
  // above 32 bits before the sum is used. With lamport_start 100, lamport_len 30 and a last change
  // of length 8, that change starts at lamport 122.
  std::uint64_t top = n.lamport_start + n.lamport_len;
  if (n.lamport_start > UINT32_MAX || n.lamport_len > UINT32_MAX || top > UINT32_MAX || top < len) return std::nullopt;
  return static_cast<Lamport>(top - len);
}

// Moves from a change's first lamport to that of an op delta places into it: 122 and 3 give 125. A
// negative delta is refused even if the sum would fit.
std::optional<Lamport> add_lamport(std::uint64_t lamport, std::int64_t delta) {
  std::int64_t s = std::int64_t(lamport) + delta;
  if (delta < 0 || s > std::int64_t(UINT32_MAX)) return std::nullopt;
  return static_cast<Lamport>(s);
}

// Steps shared by the full header decoder and the counter lookup: the peer table.
base::Result<std::vector<PeerID>, KelmError> read_block_peer_table(ByteReader& in, const BlockNumbers& numbers) {
  // Refusing zero changes here lets both callers compute n - 1 without unsigned wrap and look at
  // the first self flag without a size check.
  if (numbers.n_changes == 0) return base::Err(block_error("empty change block"));
  auto count = read_leb_u64_skipping(in);
  if (!count) return base::Err(leb_error(count.error()));
  if (*count >= (std::uint64_t(1) << 61)) return base::Err(block_error("peer length overflow"));
  // Dividing the remaining bytes avoids multiplying a count taken from the input. With 20 bytes
  // left at most 2 peers fit. This test is also what allows the loop below to dereference each
  // read unchecked, and callers to use peers[0].
  if (*count == 0 || in.remaining() / 8 < *count) return base::Err(block_error("invalid peer table"));
  std::vector<PeerID> peers;
  peers.reserve(static_cast<std::size_t>(*count));
  for (std::uint64_t i = 0; i < *count; ++i) peers.push_back(*in.read_u64_le());
  return peers;
}

base::Result<std::uint32_t, KelmError> read_change_length(ByteReader& in) {
  auto len = read_leb_u64_skipping(in);
  if (!len) return base::Err(leb_error(len.error()));
  if (*len > std::uint64_t(INT32_MAX)) return base::Err(block_corruption());
  return static_cast<std::uint32_t>(*len);
}

struct DepColumns {
  std::vector<bool> self_flags;
  std::vector<std::uint64_t> counts;
  std::vector<std::uint64_t> peer_indices;
  BytesView rest;  // starts at the dependency-counter column
};

// Self flags, dependency counts and dependency peers, with the checks both decoders make. A
// first change that may not name the op before it is refused as soon as its flag is read.
base::Result<DepColumns, KelmError> read_dep_columns(BytesView bytes, std::size_t n, std::size_t peer_count,
                                                     bool first_self_allowed = true) {
  DepColumns out;
  BoolRleDecoder flags(bytes);
  auto self_flags = flags.take(n);
  if (!self_flags) return base::Err(block_error("invalid deps"));
  out.self_flags = std::move(*self_flags);
  // The flag can be indexed because n is at least 1 and take(n) has succeeded.
  if (!first_self_allowed && out.self_flags[0]) return base::Err(block_error("invalid self dependency"));
  RleDecoder<std::uint64_t> counts(flags.rest());
  auto dep_counts = counts.take(n);
  if (!dep_counts) return base::Err(block_error("invalid deps"));
  out.counts = std::move(*dep_counts);
  std::uint64_t total = 0;
  for (std::uint64_t c : out.counts) {
    // Own-peer dependencies are only a flag, so a change can name at most every other peer once:
    // with 3 peers, a count of 3 is refused. The second half catches a wrapped total.
    if (c >= peer_count || total + c < total) return base::Err(block_corruption());
    total += c;
  }
  BytesView rest = counts.rest();
  // A run-length column can spell out a huge total in a few bytes, so the total is bounded by the
  // bytes left before anything that size is built. The bound allows one value free and one more
  // for each remaining bit: 2 bytes admit at most 17 dependencies.
  if ((total == 0 ? 0 : total - 1) > std::uint64_t(rest.size()) * 8) return base::Err(block_corruption());
  RleDecoder<std::uint64_t> peers(rest);
  auto indices = peers.take(static_cast<std::size_t>(total));
  if (!indices) return base::Err(block_error("invalid deps"));
  out.peer_indices = std::move(*indices);
  out.rest = peers.rest();
  return out;
}

}  // namespace

// The changes must not be empty, must share one peer, and that peer must already sit at index 0 of
// the register. Dependencies add their peers to the register during the loop, and the table is
// written from it afterwards. A peer registered after this call is therefore absent from the
// header, so sections that refer to peers by index have to register them first.
base::Result<ChangeMetaSections, KelmError> encode_block_changes_meta(std::span<const Change> changes,
                                                                      PeerRegister& peers) {
  const PeerID own = changes.front().id.peer;
  DeltaOfDeltaEncoder lamports, timestamps, dep_counters;
  RleEncoder<std::uint64_t> dep_counts;
  RleEncoder<std::uint32_t> dep_peers, message_lengths;
  BoolRleEncoder self_flags;
  Bytes lengths, messages;
  auto overflow = [](const std::string& what) {
    return KelmError::decode_error("Encode block error: " + what);
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const Change& c = changes[i];
    // The last change is left out of both columns; its length is what remains of counter_len, and
    // its lamport is counted back from the block's lamport end.
    if (i + 1 < changes.size()) {
      write_uleb128(lengths, atom_len(c));
      if (auto r = lamports.append(c.lamport); !r) return base::Err(overflow(r.error()));
    }
    if (auto r = timestamps.append(c.timestamp); !r) return base::Err(overflow(r.error()));
    if (c.commit_msg) {
      message_lengths.append(static_cast<std::uint32_t>(c.commit_msg->size()));
      append(messages, as_bytes_view(*c.commit_msg));
    } else {
      message_lengths.append(0);
    }
    bool has_self = false;
    std::uint64_t others = 0;
    // Sorted, so that equal changes give equal bytes in every build.
    for (const ID& dep : c.deps.sorted_heads()) {
      if (dep.peer == own) {
        // The counter is dropped here and read back as the change's start minus 1, so this form
        // holds only for a dependency on the op right before the change.
        has_self = true;
        continue;
      }
      dep_peers.append(peers.register_index(dep.peer));
      if (auto r = dep_counters.append(dep.counter); !r) return base::Err(overflow(r.error()));
      ++others;
    }
    self_flags.append(has_self);
    dep_counts.append(others);
  }
  ChangeMetaSections out;
  out.header.reserve(15 * changes.size());
  write_uleb128(out.header, peers.size());
  for (PeerID p : peers.values()) write_u64_le(out.header, p);
  // From here on the order is the format: lengths, self flags, dependency counts, peers and
  // counters, then lamports. Changing it means changing both header readers too.
  append(out.header, lengths);
  append(out.header, self_flags.finish());
  append(out.header, dep_counts.finish());
  append(out.header, dep_peers.finish());
  append(out.header, dep_counters.finish());
  append(out.header, lamports.finish());
  out.meta = timestamps.finish();
  append(out.meta, message_lengths.finish());
  append(out.meta, messages);
  return out;
}

base::Result<DecodedBlockHeader, KelmError> decode_block_header(BytesView bytes, const BlockNumbers& numbers) {
  ByteReader in(bytes);
  WF_TRY(auto peers, read_block_peer_table(in, numbers));
  const std::uint64_t n = numbers.n_changes;
  // Each stored length takes at least one byte, so a change count larger than the input can back
  // is refused before the reserve.
  if (in.remaining() < n - 1) return base::Err(block_corruption());
  std::vector<std::uint32_t> lengths;
  lengths.reserve(static_cast<std::size_t>(n));
  std::int64_t sum = 0;
  for (std::uint64_t i = 0; i + 1 < n; ++i) {
    WF_TRY(auto len, read_change_length(in));
    lengths.push_back(len);
    sum += len;
    if (sum > INT32_MAX) return base::Err(block_error("counter length overflow"));
  }
  // With counter_len 10 and stored lengths 3 and 4, the last change gets 3. If counter_start is 5,
  // the changes start at 5, 8 and 12.
  auto last_len = add_i32(std::int64_t(std::int32_t(numbers.counter_len)), -sum);
  if (!last_len) return base::Err(block_error("invalid counter length"));
  lengths.push_back(static_cast<std::uint32_t>(*last_len));
  WF_TRY(auto deps, read_dep_columns(in.rest(), static_cast<std::size_t>(n), peers.size()));
  auto counters = decode_delta_of_delta_u32(deps.rest, deps.peer_indices.size());
  if (!counters) return base::Err(counters.error());

  DecodedBlockHeader h;
  h.peer = peers[0];
  h.counter = static_cast<Counter>(numbers.counter_start);
  h.n_changes = n;
  h.deps.reserve(static_cast<std::size_t>(n));
  h.counters.reserve(static_cast<std::size_t>(n) + 1);
  std::size_t next_dep = 0;
  Counter start = static_cast<Counter>(numbers.counter_start);
  for (std::size_t i = 0; i < n; ++i) {
    Frontiers f;
    if (deps.self_flags[i]) {
      // start - 1 below would overflow for the lowest counter.
      if (start == INT32_MIN) return base::Err(block_error("invalid self dependency"));
      f.push(ID{h.peer, start - 1});
    }
    for (std::uint64_t k = 0; k < deps.counts[i]; ++k, ++next_dep) {
      if (next_dep >= deps.peer_indices.size()) return base::Err(block_error("invalid deps"));
      std::uint64_t index = deps.peer_indices[next_dep];
      if (index >= peers.size()) return base::Err(block_error("invalid peer index"));
      if (next_dep >= counters->values.size()) return base::Err(block_error("invalid deps"));
      std::uint32_t counter = counters->values[next_dep];
      // The column decodes as unsigned, but a Counter is signed; larger values would turn negative
      // in the cast.
      if (counter > std::uint32_t(INT32_MAX)) return base::Err(block_corruption());
      f.push(ID{peers[static_cast<std::size_t>(index)], static_cast<Counter>(counter)});
    }
    h.deps.push_back(std::move(f));
    h.counters.push_back(start);
    auto next = add_i32(start, std::int32_t(lengths[i]));
    if (!next) return base::Err(block_error("counter overflow"));
    start = *next;
  }
  auto lamports = decode_delta_of_delta_u32(counters->rest, static_cast<std::size_t>(n - 1));
  if (!lamports) return base::Err(lamports.error());
  h.lamports = std::move(lamports->values);
  // The column held n - 1 lamports, so this one completes the list and lamports[i] belongs to
  // change i.
  auto last = last_lamport(numbers, lengths.back());
  if (!last) return base::Err(block_error("invalid lamport"));
  h.lamports.push_back(*last);
  auto end = add_i32(std::int64_t(numbers.counter_start), std::int64_t(numbers.counter_len));
  if (!end) return base::Err(block_error("counter overflow"));
  // With the block's end added, change i covers counters[i] up to but not including counters[i +
  // 1], for the last change as well.
  h.counters.push_back(*end);
  // Lamports are the final column, so leftover bytes mean the header doesn't match its numbers.
  if (!lamports->rest.empty()) return base::Err(block_corruption());
  h.peers = std::move(peers);
  return h;
}

base::Result<ChangeMeta, KelmError> decode_change_meta(BytesView meta, std::uint64_t n_changes) {
  auto timestamps = decode_delta_of_delta_i64(meta, static_cast<std::size_t>(n_changes));
  if (!timestamps) return base::Err(block_corruption());
  RleDecoder<std::uint32_t> lengths(timestamps->rest);
  auto message_lengths = lengths.take(static_cast<std::size_t>(n_changes));
  if (!message_lengths) return base::Err(block_corruption());
  return ChangeMeta{std::move(timestamps->values), std::move(*message_lengths), lengths.rest()};
}

// Messages are stored without their offsets, so call this for i = 0, 1, 2 and so on with the same
// offset, starting at 0. A length of 0 yields a null pointer and leaves the offset alone, as does
// a failure.
base::Result<std::shared_ptr<const std::string>, KelmError> take_commit_message(const ChangeMeta& meta,
                                                                               std::size_t i,
                                                                               std::uint32_t& offset) {
  const std::uint32_t len = meta.message_lengths[i];
  if (len == 0) return std::shared_ptr<const std::string>();
  std::uint64_t end = std::uint64_t(offset) + len;
  if (end > UINT32_MAX || end > meta.messages.size()) return base::Err(block_corruption());
  BytesView text = meta.messages.subspan(offset, len);
  // Each message is checked on its own slice, so a character split across two messages is refused.
  if (!is_valid_utf8(text)) {
    emit_error("kelm_internal::oplog::change_store::block_encode", "Invalid UTF8 String");
    return base::Err(block_corruption());
  }
  offset = static_cast<std::uint32_t>(end);
  return std::make_shared<const std::string>(as_string_view(text));
}

// Decodes the entire column even though one value is wanted: the values build on each other, each
// is range-checked, and the bytes after the column are known only at its end. An empty column
// returns no value before the index is looked at, so index 0 is fine there.
base::Result<ValueAt, KelmError> delta_of_delta_value_at(BytesView bytes, std::size_t count, std::size_t index,
                                                         std::int64_t min, std::int64_t max) {
  auto column = decode_delta_of_delta_i64(bytes, count);
  if (!column) return base::Err(column.error());
  for (std::int64_t v : column->values) {
    if (v < min || v > max) return base::Err(block_corruption());
  }
  if (count == 0) return ValueAt{std::nullopt, column->rest};
  if (index >= count) return base::Err(block_corruption());
  return ValueAt{column->values[index], column->rest};
}

base::Result<std::optional<CounterInHeader>, KelmError> find_counter_in_block_header(
    BytesView bytes, const BlockNumbers& numbers, PeerID peer, Counter counter) {
  using Found = std::optional<CounterInHeader>;
  ByteReader in(bytes);
  WF_TRY(auto peers, read_block_peer_table(in, numbers));
  if (peers[0] != peer) return Found();
  const std::int64_t cs = std::int32_t(numbers.counter_start);
  const std::int64_t cl = std::int32_t(numbers.counter_len);
  if (!add_i32(cs, cl)) return base::Err(block_error("counter overflow"));
  // A counter outside the block is an empty result, not an error, and the columns behind the peer
  // table stay unread in that case.
  if (counter < cs || counter >= cs + cl) return Found();
  const std::uint64_t n = numbers.n_changes;
  if (in.remaining() < n - 1) return base::Err(block_corruption());
  // A block of one change whose remaining header equals one of two fixed byte sequences needs no
  // column decoding. Its only length is cl, so the lamport follows from the block numbers alone.
  // Any other content takes the general path below.
  if (n == 1) {
    static constexpr std::uint8_t kSelfOnly[] = {0, 1, 1, 0, 0, 0, 0, 0};
    static constexpr std::uint8_t kNoDeps[] = {1, 1, 0, 0, 0, 0, 0};
    BytesView rest = in.rest();
    bool self_only = cs > 0 && rest.size() == 8 && std::equal(rest.begin(), rest.end(), kSelfOnly);
    bool no_deps = rest.size() == 7 && std::equal(rest.begin(), rest.end(), kNoDeps);
    if (self_only || no_deps) {
      auto base = last_lamport(numbers, static_cast<std::uint32_t>(cl));
      auto lamport = base ? add_lamport(*base, counter - cs) : std::nullopt;
      if (!lamport) return base::Err(block_error("invalid lamport"));
      return Found(CounterInHeader{0, *lamport});
    }
  }
  std::int64_t sum = 0;
  std::optional<std::size_t> target;
  std::int64_t target_start = 0;
  for (std::uint64_t i = 0; i + 1 < n; ++i) {
    WF_TRY(auto len, read_change_length(in));
    std::int64_t start = cs + sum;
    sum += len;
    if (sum > INT32_MAX) return base::Err(block_error("counter length overflow"));
    if (!add_i32(cs, sum)) return base::Err(block_error("counter overflow"));
    // The target is the first change that ends past the counter. With cs 5 and lengths 3 and 4,
    // counter 9 is not below the first end, 8, but is below the second, 12, so change 1 starting
    // at 8 is chosen. The loop keeps going after a match because the next column begins behind the
    // last length.
    if (!target && cs + sum > counter) {
      target = static_cast<std::size_t>(i);
      target_start = start;
    }
  }
  if (!target) {
    target = static_cast<std::size_t>(n - 1);
    target_start = cs + sum;
  }
  auto last_len = add_i32(cl, -sum);
  if (!last_len) return base::Err(block_error("invalid counter length"));
  WF_TRY(auto deps, read_dep_columns(in.rest(), static_cast<std::size_t>(n), peers.size(), cs != 0 && cs != INT32_MIN));
  for (std::uint64_t index : deps.peer_indices) {
    if (index >= peers.size()) return base::Err(block_error("invalid peer index"));
  }
  // No dependency counter is needed for the answer; this call checks their range and finds where
  // the lamport column starts.
  WF_TRY(auto dep_counters,
         delta_of_delta_value_at(deps.rest, deps.peer_indices.size(), 0, 0, INT32_MAX));
  auto last = last_lamport(numbers, static_cast<std::uint32_t>(*last_len));
  if (!last) return base::Err(block_error("invalid lamport"));
  // The last change has no entry in the column, so its lookup passes index 0 and ignores the
  // value, which is missing altogether when n is 1. The column is still decoded to check it and
  // the end of the header.
  const bool is_last = *target == n - 1;
  WF_TRY(auto lamport_at, delta_of_delta_value_at(dep_counters.rest, static_cast<std::size_t>(n - 1),
                                                  is_last ? 0 : *target, 0, UINT32_MAX));
  if (!lamport_at.rest.empty()) return base::Err(block_corruption());
  std::uint64_t lamport = is_last ? *last : static_cast<std::uint64_t>(*lamport_at.value);
  auto result = add_lamport(lamport, counter - target_start);
  if (!result) return base::Err(block_error("invalid lamport"));
  return Found(CounterInHeader{*target, *result});
}

}  // namespace kelm
