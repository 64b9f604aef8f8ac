// The sections of a snapshot the document state and the op log write and read: the op log's
// table of change blocks up to a version, and the state's table of container records keyed by
// binary container id.
//
//   WF_TRY(kelm::Bytes oplog, kelm::encode_oplog_section(log, arena, vv, frontiers));
//   WF_TRY(kelm::Bytes state, kelm::encode_state_section(doc_state));
//   WF_TRY(std::optional<kelm::Frontiers> named, kelm::decode_state_bytes(empty_state, state_bytes));
//   WF_TRY_VOID(kelm::load_state_layers(empty_state, state_bytes, shallow_root_bytes));  // records stay encoded
//
// Every record is copied out of the received blob into its container's slot, so a lazily
// decoded state never keeps the blob (mostly history) alive, however small the state is: there
// is no choice between views and copies to make by the sections' sizes. The state has no
// key-value table of its own either, so the document's block cache is the op log's alone.
#pragma once

#include "base/result.hpp"
#include "kelm/arena/shared_arena.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

// The change blocks of the whole history up to (vv, frontiers), with the version keys.
base::Result<Bytes, KelmError> encode_oplog_section(const OpLog& log, const SharedArena& arena,
                                                    const VersionVector& vv, const Frontiers& frontiers);

// Every container of the state as its record.
base::Result<Bytes, KelmError> encode_state_section(const DocumentState& state);

// Registers every container the table names and hands its record to the state undecoded; a
// table, key or record header that does not read is a DecodeError and the state keeps only
// the containers set before it (the caller clears the state on failure). Answers the version the
// table names under "fr", none without it; "Decode Frontiers error" when that does not read.
base::Result<std::optional<Frontiers>, KelmError> decode_state_bytes(DocumentState& state, BytesView table);

// The two tables of a snapshot with a shallow root, loaded as layers: every container at the
// root, then what changed since on top (a container both hold takes the state table's record).
// The root table's "fr" is dropped; an empty state table adds nothing. Errors as above.
base::Result<void, KelmError> load_state_layers(DocumentState& state, BytesView state_bytes,
                                                BytesView shallow_root_bytes);

}  // namespace kelm
