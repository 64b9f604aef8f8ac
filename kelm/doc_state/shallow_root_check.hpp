// Checks the state a shallow snapshot kept at its root before an export writes it again: every
// container that existed at the root must be named by the container its record encodes as its
// parent, and the answer lists the records of those that no root reaches (cut off before the
// root: the export then trims the table by the live walk; with none it is written as it is).
//
//   DocumentState at_root(arena, peer);
//   WF_TRY_VOID(kelm::decode_state_bytes(at_root, root_table));
//   WF_TRY(std::vector<kelm::Bytes> unreached, kelm::check_shallow_root_table(at_root, root_vv));
#pragma once

#include <vector>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

class DocumentState;

// Examines the normal containers created inside root_vv; roots are where the walk starts. A
// container named by another than the parent its record encodes is a DecodeError "container
// {child} is referenced by {container}, but its snapshot state encodes parent {parent}"; a
// record whose header does not read is its decode error. The unreached records in no order.
base::Result<std::vector<Bytes>, KelmError> check_shallow_root_table(DocumentState& state, const VersionVector& root_vv);

}  // namespace kelm
