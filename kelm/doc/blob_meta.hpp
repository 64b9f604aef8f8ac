// What a document blob holds, read without importing it: its kind, the versions it spans, the
// version it starts from, its change count and the times of its first and last changes.
//
//   WF_TRY(kelm::BlobMeta meta, kelm::decode_blob_meta(blob));
//   if (meta.start_frontiers is covered by what the replica holds) doc.import(blob);
//
// The header, checksum and body are read by the same decoders as an import and fail with the
// same errors, so a blob this reads is one the import reads.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/version/frontiers.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

enum class BlobKind { Snapshot, ShallowSnapshot, Updates };
// "snapshot", "shallow-snapshot" (a snapshot whose history starts after the empty version,
// state-only ones included), "updates".
std::string_view blob_kind_name(BlobKind kind);

struct BlobMeta {
  BlobKind kind = BlobKind::Updates;
  // Per peer, the first counter of its changes in the blob, and the end of its last one.
  VersionVector partial_start_vv;
  VersionVector partial_end_vv;
  // The changes the blob's own changes stand on and does not hold: empty for a whole history.
  Frontiers start_frontiers;
  std::uint32_t change_count = 0;
  // Seconds since the Unix epoch, the least and the greatest of the changes' (0 with none).
  std::int64_t start_timestamp = 0;
  std::int64_t end_timestamp = 0;
};

base::Result<BlobMeta, KelmError> decode_blob_meta(BytesView blob);

}  // namespace kelm
