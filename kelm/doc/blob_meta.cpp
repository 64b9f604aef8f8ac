/*
 * Summarises a blob by decoding its changes and folding them into one BlobMeta. decode_blob_meta
 * splits the blob, decode_changes picks the decoder by encode mode and settles the kind, and a
 * single pass then gathers version ranges and times. The start frontiers come from the blob's own
 * record if it has one, otherwise outside_deps works them out from the changes.
 */
#include "kelm/doc/blob_meta.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "kelm/change_block/container_table.hpp"
#include "kelm/encoding/blob_header.hpp"
#include "kelm/oplog/change_store/imported_blocks.hpp"
#include "kelm/snapshot/fast_snapshot.hpp"

namespace kelm {

std::string_view blob_kind_name(BlobKind kind) {
  switch (kind) {
    case BlobKind::Snapshot: return "snapshot";
    case BlobKind::ShallowSnapshot: return "shallow-snapshot";
    case BlobKind::Updates: return "updates";
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
  // warn when a new kind is not handled above.
  return "updates";
}

namespace {

struct DecodedChanges {
  BlobKind kind = BlobKind::Updates;
  std::vector<Change> changes;
  std::optional<Frontiers> start;  // a trimmed history's own record of where it starts
};

base::Result<DecodedChanges, KelmError> decode_changes(const BlobParts& parts) {
  SimpleContainerTable table;
  // An empty store stands in for a replica's history, so the result depends on the blob alone.
  const ChangeStore nothing_known;
  switch (parts.mode) {
    case EncodeMode::OutdatedRle:
    case EncodeMode::OutdatedSnapshot: return base::Err(KelmError::import_unsupported_encoding_mode());
    case EncodeMode::FastSnapshot: {
      WF_TRY(SnapshotSectionViews sections, split_fast_snapshot(parts.body));
      WF_TRY(DecodedOplog oplog, decode_oplog_with_start(parts.body, nothing_known, table));
      DecodedChanges out;
      // Either sign is enough: a root state section, or a recorded start version even when that
      // section is empty.
      const bool trimmed = !sections.shallow_root_state_bytes.empty() || oplog.start_version.has_value();
      out.kind = trimmed ? BlobKind::ShallowSnapshot : BlobKind::Snapshot;
      out.changes = std::move(oplog.changes);
      if (oplog.start_version) out.start = oplog.start_version->second;
      return out;
    }
    case EncodeMode::FastUpdates: {
      WF_TRY(std::vector<Change> changes, decode_updates(parts.body, table, nullptr, VersionVector()));
      return DecodedChanges{BlobKind::Updates, std::move(changes), std::nullopt};
    }
    case EncodeMode::Auto: break;
  }
  return base::Err(KelmError::decode_error("Invalid import mode `Auto` in encoded blob"));
}

// The deps of the changes that no change of the blob holds.
Frontiers outside_deps(const std::vector<Change>& changes) {
  // Half-open counter spans per peer, one for each change, so gaps between a peer's changes are
  // not taken as held.
  std::map<PeerID, std::vector<std::pair<Counter, Counter>>> held;
  for (const Change& c : changes) held[c.peer()].emplace_back(c.ctr_start(), c.ctr_end());
  const auto holds = [&](ID id) {
    auto found = held.find(id.peer);
    if (found == held.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const auto& span) { return id.counter >= span.first && id.counter < span.second; });
  };
  Frontiers outside;
  for (const Change& c : changes) {
    for (ID dep : c.deps.to_sorted_ids()) {
      // With one change of peer 1 spanning counters 5 to 7, a dep on 4@1 is outside the blob,
      // while a dep on 7@1 is held and left out.
      if (!holds(dep)) outside.push(dep);
    }
  }
  return outside;
}

}  // namespace

base::Result<BlobMeta, KelmError> decode_blob_meta(BytesView blob) {
  WF_TRY(BlobParts parts, split_blob(blob, /*verify=*/true));
  WF_TRY(DecodedChanges decoded, decode_changes(parts));
  BlobMeta meta;
  meta.kind = decoded.kind;
  meta.change_count = static_cast<std::uint32_t>(decoded.changes.size());
  // The time fields default to 0, so the first change must overwrite them: a minimum taken against
  // 0 would hide every later positive time. Times 50 and 30 give a start of 30 and an end of 50.
  bool first = true;
  for (const Change& c : decoded.changes) {
    const std::optional<Counter> start = meta.partial_start_vv.get(c.peer());
    // Keeps the lowest start whatever order the changes come in: starts 5 and then 2 for one peer
    // leave 2.
    if (!start || c.ctr_start() < *start) meta.partial_start_vv.insert(c.peer(), c.ctr_start());
    meta.partial_end_vv.extend_to_include_end(c.peer(), c.ctr_end());
    meta.start_timestamp = first ? c.timestamp : std::min(meta.start_timestamp, c.timestamp);
    meta.end_timestamp = first ? c.timestamp : std::max(meta.end_timestamp, c.timestamp);
    first = false;
  }
  meta.start_frontiers = decoded.start ? *decoded.start : outside_deps(decoded.changes);
  return meta;
}

}  // namespace kelm
