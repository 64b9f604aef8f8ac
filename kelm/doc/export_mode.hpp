// What a document export writes: the whole document, the changes a version lacks, the changes
// of given spans, or a snapshot of an older version.
//
//   doc.export_blob(kelm::ExportSnapshot{});
//   doc.export_blob(kelm::ExportUpdates{peer_vv});
//   doc.export_blob(kelm::ExportSnapshotAt{doc.oplog_frontiers()});
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/version/frontiers.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct ExportSnapshot {};
struct ExportUpdates {
  VersionVector from;
};
struct ExportUpdatesInRange {
  std::vector<IdSpan> spans;
};
struct ExportShallowSnapshot {
  Frontiers frontiers;
};
struct ExportStateOnly {
  std::optional<Frontiers> frontiers;
};
struct ExportSnapshotAt {
  Frontiers version;
};

using ExportMode = std::variant<ExportSnapshot, ExportUpdates, ExportUpdatesInRange, ExportShallowSnapshot,
                                ExportStateOnly, ExportSnapshotAt>;

// The mode as diagnostics name it: "Snapshot", "Updates { from: VersionVector({1: 3}) }",
// "UpdatesInRange { spans: [...] }", "ShallowSnapshot(...)", "StateOnly(None)",
// "SnapshotAt { version: ... }".
std::string debug_string(const ExportMode& mode);

// The engine's error as an export reports it.
KelmEncodeError encode_error_from_engine_error(const KelmError& error);

}  // namespace kelm
