// Change blocks received from outside: the blocks of a fast-updates body and the op-log section
// of a fast snapshot, decoded into changes for the op log.
//
// An op-log section of length 0 yields no changes, where handing its empty bytes to the table
// import would refuse it as corrupt (an empty table has no version keys): the engine writes the
// history of a document at the empty version (a snapshot at the empty version) as no table at
// all, as the export of the op log at a past version gives it, and earlier builds wrote an
// empty document's whole snapshot that way, which show files and peers hold. Refused, the
// engine's own export would not load; such a blob taken as updates imports as the empty
// history it describes.
#include "kelm/oplog/change_store/imported_blocks.hpp"

#include <algorithm>

#include "kelm/change_block/leb_reader.hpp"

namespace kelm {

namespace {

void sort_by_lamport(std::vector<Change>& changes) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Change& a, const Change& b) { return a.lamport < b.lamport; });
}

// The changes' containers re-registered in another table (a temporary decode's ops name the
// temporary table's indices).
base::Result<void, KelmError> rebuild_in(std::vector<Change>& changes, const ContainerTable& from, ContainerTable& to) {
  for (Change& c : changes) {
    for (Op& op : c.ops) {
      auto id = from.id_of(op.container);
      if (!id) return base::Err(KelmError::decode_data_corruption_error());
      op.container = to.register_container(*id);
    }
  }
  WF_TRY_VOID(register_op_children(changes, to));
  return {};
}

}  // namespace

base::Result<std::optional<std::vector<Change>>, KelmError> decode_block_into_changes(BytesView block,
                                                                                   ContainerTable& table,
                                                                                   const ChangeStore* known,
                                                                                   const VersionVector& known_vv) {
  WF_TRY(auto envelope, read_block_envelope(block));
  WF_TRY(auto header, read_envelope_header(envelope));
  // A block the document already stores with the very same bytes needs no decoding.
  if (known && header.counters.back() <= known_vv.get_or_zero(header.peer) &&
      known->holds_identical_block(ID{header.peer, header.counter}, block)) {
    return std::optional<std::vector<Change>>();
  }
  WF_TRY(auto changes, decode_block_changes(envelope, table, header));
  WF_TRY_VOID(register_op_children(changes, table));
  return std::optional<std::vector<Change>>(std::move(changes));
}

base::Result<std::vector<Change>, KelmError> decode_updates(BytesView body, ContainerTable& table,
                                                            const ChangeStore* known, const VersionVector& known_vv) {
  std::vector<Change> out;
  ByteReader in(body);
  while (!in.empty()) {
    auto len = read_leb_bounded(in, 10, 1);
    if (!len) return base::Err(KelmError::decode_error("decode_updates: invalid block length"));
    auto block = in.read_bytes(*len);
    if (!block) return base::Err(KelmError::decode_error("decode_updates: truncated block payload"));
    WF_TRY(auto changes, decode_block_into_changes(*block, table, known, known_vv));
    if (!changes) continue;
    for (Change& c : *changes) out.push_back(std::move(c));
  }
  sort_by_lamport(out);
  return out;
}

base::Result<DecodedOplog, KelmError> decode_oplog_with_start(BytesView body, const ChangeStore& known,
                                                              ContainerTable& table) {
  if (body.size() < 4) return base::Err(KelmError::decode_error("decode_oplog: missing length prefix"));
  const std::uint32_t n = load_u32_le(body.data());
  if (body.size() - 4 < n) return base::Err(KelmError::decode_error("decode_oplog: invalid oplog length"));
  // The history at the empty version (see above).
  if (n == 0) return DecodedOplog{};
  auto scratch = std::make_shared<SimpleContainerTable>();
  ChangeStore temporary(scratch);
  auto imported = temporary.import_all(body.subspan(4, n));
  if (!imported) return std::move(imported).failure();
  DecodedOplog decoded;
  decoded.start_version = imported->start_version;
  std::vector<Change>& out = decoded.changes;
  // Every block entry of the section is decoded in full, in key order, as received bytes: a bad
  // one refuses the section with its own decode error. (Loading them as the temporary store's
  // history would warn about them and wrap the error as a recorded block failure.)
  std::vector<std::pair<ID, Bytes>> entries = temporary.kv().with([](MemKvStore& s) {
    std::vector<std::pair<ID, Bytes>> found;
    auto it = s.scan(KvBound::unbounded(), KvBound::unbounded());
    while (auto item = it->next()) {
      if (item->key.size() == 12) found.emplace_back(id_from_key_bytes(item->key), std::move(item->value));
    }
    return found;
  });
  for (auto& [key, bytes] : entries) {
    if (known.holds_identical_block(key, bytes)) continue;
    WF_TRY(auto changes, parse_block_bytes(BlockBytes(std::move(bytes)), *scratch));
    for (Change& c : changes) out.push_back(std::move(c));
  }
  sort_by_lamport(out);
  WF_TRY_VOID(rebuild_in(out, *scratch, table));
  return decoded;
}

base::Result<std::vector<Change>, KelmError> decode_oplog(BytesView body, const ChangeStore& known,
                                                          ContainerTable& table) {
  WF_TRY(DecodedOplog decoded, decode_oplog_with_start(body, known, table));
  return std::move(decoded.changes);
}

}  // namespace kelm
