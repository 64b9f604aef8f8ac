// The body of a fast-snapshot blob: three u32-length-prefixed sections — the op log's table,
// the state's table (or the single byte "E" for no state) and the shallow-root table.
//
//   kelm::FastSnapshotSections sections{oplog_table, state_table, {}};
//   WF_TRY(kelm::Bytes blob, kelm::write_fast_snapshot_blob(sections));   // one exact allocation
//   WF_TRY(kelm::SnapshotSectionViews views, kelm::split_fast_snapshot(parts.body));
#pragma once

#include <optional>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

// The byte a state section holds when the snapshot carries no state.
inline constexpr std::uint8_t kNoStateMarker = 'E';

struct FastSnapshotSections {
  Bytes oplog_bytes;
  std::optional<Bytes> state_bytes;  // none: written as "E"
  Bytes shallow_root_state_bytes;
};

// Views into the body they were split from.
struct SnapshotSectionViews {
  BytesView oplog_bytes;
  std::optional<BytesView> state_bytes;
  BytesView shallow_root_state_bytes;
};

// Header, the three sections and the checksum in a buffer of exactly the final size;
// "Export failed: snapshot length overflow" when a section does not fit a u32 length.
base::Result<Bytes, KelmEncodeError> write_fast_snapshot_blob(const FastSnapshotSections& sections);

// Every length is checked against what follows it, and nothing may follow the last section.
base::Result<SnapshotSectionViews, KelmError> split_fast_snapshot(BytesView body);

}  // namespace kelm
