// The tables of a change block: keys, positions and the container section.
//
// A root container named in the container section must carry a valid root name (or the name of
// a mergeable child): a name the engine could never create (empty, or holding "/" or a NUL byte)
// is refused as corruption, before any code builds paths or identifiers from it.
#include "kelm/change_block/block_tables.hpp"

#include <algorithm>

#include "kelm/change_block/block_corruption.hpp"
#include "kelm/columnar/columns.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/storable_kind.hpp"
#include "kelm/state_codec/position_arena_codec.hpp"

namespace kelm {

namespace {

// Caps only the first reservation, since the count comes from the input and may be far larger than
// the section. Longer lists still decode, with the vector growing as rows are really read.
constexpr std::size_t kMaxInitialContainerRows = 65536;

}  // namespace

// Keys are written in index order with no count; the reader goes on to the end of the section.
// Other sections refer to a key by its place here, so neither side may sort or drop duplicates.
Bytes write_keys_section(std::span<const InternalString> keys) {
  Bytes out;
  for (const InternalString& key : keys) write_len_prefixed_bytes(out, as_bytes_view(key.view()));
  return out;
}

base::Result<std::vector<InternalString>, KelmError> decode_block_keys(BytesView section) {
  ByteReader in(section);
  std::vector<InternalString> keys;
  while (!in.empty()) {
    auto key = in.read_length_prefixed();
    if (!key || !is_valid_utf8(*key)) return base::Err(block_corruption());
    keys.emplace_back(as_string_view(*key));
  }
  return keys;
}

// Registers the names of root containers and the peers of the others as it goes, so the key
// section and the peer table have to be written after this call to include them. A root row stores
// peer 0 and its key index, a normal row its peer index and counter. Both last fields are zigzag
// coded: key index 3 is written as 6, counter -1 as 1.
Bytes write_container_section(std::span<const ContainerID> ids, BlockRegisters& registers) {
  Bytes out;
  write_uleb128(out, ids.size());
  for (const ContainerID& id : ids) {
    out.push_back(4);
    out.push_back(id.is_root() ? 1 : 0);
    out.push_back(id.container_type().code());
    if (id.is_root()) {
      write_uleb128(out, 0);
      write_uleb128(out, zigzag32(static_cast<std::int32_t>(registers.keys.register_index(id.name()))));
    } else {
      write_uleb128(out, registers.peers.register_index(id.peer()));
      write_uleb128(out, zigzag32(id.counter()));
    }
  }
  return out;
}

// peers and keys must be the block's decoded tables in stored order, as rows hold only indices
// into them. One bad row fails the whole section, and no partial list is returned.
base::Result<std::vector<ContainerID>, KelmError> decode_container_section(BytesView section,
                                                                          std::span<const PeerID> peers,
                                                                          std::span<const InternalString> keys) {
  ByteReader in(section);
  auto count = in.read_uleb128_u64();
  if (!count) return base::Err(block_corruption());
  std::vector<ContainerID> ids;
  ids.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*count, kMaxInitialContainerRows)));
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto fields = in.read_uleb128_u64();
    auto root = in.read_u8();
    auto code = in.read_u8();
    auto peer_index = in.read_uleb128_u64();
    auto key_or_counter = in.read_uleb128_u32();
    if (!fields || *fields < 4 || !root || *root > 1 || !code || !peer_index || !key_or_counter) {
      return base::Err(block_corruption());
    }
    // The code is tested before from_code, so an unstorable kind gets its own error instead of the
    // general corruption one.
    if (!is_storable_kind_code(*code)) return base::Err(unstorable_kind_error(*code));
    const ContainerType type = ContainerType::from_code(*code);
    // One field with two meanings: a key index for a root, where a negative value is refused, or
    // the counter of a normal container.
    const std::int32_t n = unzigzag32(*key_or_counter);
    if (*root == 1) {
      // Names the engine could never create are refused here, before any code relies on them:
      // a root name must be a valid one or the name of a mergeable child.
      if (n < 0 || std::size_t(n) >= keys.size()) return base::Err(block_corruption());
      ContainerID id = ContainerID::root(keys[std::size_t(n)], type);
      if (!is_valid_root_name(id.name().view()) && !is_mergeable_child_id(id)) return base::Err(block_corruption());
      ids.push_back(std::move(id));
    } else {
      if (*peer_index >= peers.size()) return base::Err(block_corruption());
      ids.push_back(ContainerID::normal(peers[std::size_t(*peer_index)], n, type));
    }
  }
  return ids;
}

// The map hands out positions in byte order, so neighbours tend to share a prefix, and only its
// length and the remaining bytes are stored. "abc" followed by "abd" gives prefix 0 with "abc",
// then prefix 2 with "d". The map's values are not written; readers get the positions back in byte
// order.
Bytes write_positions_section(const std::map<Bytes, std::uint32_t>& positions) {
  if (positions.empty()) return {};
  RleEncoder<std::uint64_t> prefixes;
  std::vector<Bytes> rests;
  const Bytes* previous = nullptr;
  for (const auto& [position, index] : positions) {
    std::size_t common = 0;
    if (previous) {
      // The form with both ends stops at the shorter position, so one that is a prefix of the next
      // is handled too.
      auto [a, b] = std::mismatch(previous->begin(), previous->end(), position.begin(), position.end());
      common = static_cast<std::size_t>(a - previous->begin());
    }
    prefixes.append(common);
    rests.emplace_back(position.begin() + static_cast<std::ptrdiff_t>(common), position.end());
    previous = &position;
  }
  Bytes rest_column;
  write_bytes_sequence(rest_column, rests);
  return write_column_set({prefixes.finish(), rest_column});
}

base::Result<std::vector<Bytes>, KelmError> decode_positions_section(BytesView section) {
  if (section.empty()) return std::vector<Bytes>{};
  // The same position arena as a tree state's: more columns than two are accepted, and rows are
  // paired up to the shorter column.
  CompactReader in(section);
  auto rows = deserialize_position_arena(in);
  if (!rows) return base::Err(block_corruption());
  return decode_position_arena(*rows);
}

// An empty row list still gives a set of four columns, because the reader insists on exactly four.
Bytes write_ops_section(std::span<const OpRow> rows) {
  DeltaRleEncoder containers, props;
  RleEncoder<std::uint8_t> kinds;
  RleEncoder<std::uint32_t> lens;
  for (const OpRow& row : rows) {
    containers.append(row.container);
    props.append(row.prop);
    kinds.append(row.kind);
    lens.append(row.len);
  }
  return write_column_set({containers.finish(), props.finish(), kinds.finish(), lens.finish()});
}

// Walks the four columns in step, one value from each per row, and succeeds only when all of them
// end together.
base::Result<std::vector<OpRow>, KelmError> decode_ops_section(BytesView section, std::size_t max_rows) {
  auto columns = read_column_set(section);
  if (!columns || columns->size() != 4) return base::Err(block_corruption());
  DeltaRleDecoder<std::uint32_t> containers((*columns)[0]);
  DeltaRleDecoder<std::int32_t> props((*columns)[1]);
  RleDecoder<std::uint8_t> kinds((*columns)[2]);
  RleDecoder<std::uint32_t> lens((*columns)[3]);
  std::vector<OpRow> rows;
  while (true) {
    auto c = containers.next();
    auto p = props.next();
    auto k = kinds.next();
    auto l = lens.next();
    if (!c || !p || !k || !l) return base::Err(block_corruption());
    const bool ended = !c->has_value();
    // Each comparison is true when that column disagrees with the container column about having
    // ended. If containers still has a value and props has none, both sides are false and the
    // section is refused.
    if (p->has_value() == ended || k->has_value() == ended || l->has_value() == ended) return base::Err(block_corruption());
    if (ended) return rows;
    // Tested after the end check, so exactly max_rows rows are accepted and one more is not.
    // Without the limit, a few bytes of run-length data could expand into a very long vector.
    if (rows.size() >= max_rows) return base::Err(block_corruption());
    rows.push_back(OpRow{**c, **p, **k, **l});
  }
}

// No rows give an empty section instead of three empty columns, and the reader turns an empty
// section back into no rows.
Bytes write_delete_ids_section(std::span<const DeleteIdRow> rows) {
  if (rows.empty()) return {};
  DeltaRleEncoder peers, counters, lens;
  for (const DeleteIdRow& row : rows) {
    peers.append(row.peer_idx);
    counters.append(row.counter);
    lens.append(row.signed_len);
  }
  return write_column_set({peers.finish(), counters.finish(), lens.finish()});
}

base::Result<std::vector<DeleteIdRow>, KelmError> decode_delete_ids_section(BytesView section, std::size_t max_rows) {
  std::vector<DeleteIdRow> rows;
  if (section.empty()) return rows;
  auto columns = read_column_set(section);
  if (!columns || columns->size() != 3) return base::Err(block_corruption());
  auto peers = DeltaRleDecoder<std::uint64_t>((*columns)[0]).read_all(max_rows);
  auto counters = DeltaRleDecoder<std::int32_t>((*columns)[1]).read_all(max_rows);
  auto lens = DeltaRleDecoder<std::int64_t>((*columns)[2]).read_all(max_rows);
  // The columns are decoded separately, so their sizes must be equal before the loop below indexes
  // all three by the same i.
  if (!peers || !counters || !lens || peers->size() != counters->size() || peers->size() != lens->size()) {
    return base::Err(block_corruption());
  }
  rows.reserve(peers->size());
  for (std::size_t i = 0; i < peers->size(); ++i) rows.push_back({(*peers)[i], (*counters)[i], (*lens)[i]});
  return rows;
}

}  // namespace kelm
