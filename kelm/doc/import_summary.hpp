// The import summary: what an incoming batch covers (the version vector of its changes) and the
// root maps it writes, kept only while the state can be built from the empty version up to that
// vector. Then the delta of the import is the batch's own content, computed from nothing in
// Import mode, instead of a walk from the state's version.
//
//   WF_TRY(std::optional<kelm::ImportSummary> summary, kelm::validate_import_container_names(log, batch));
//   summary = kelm::check_root_containers_absent(std::move(summary), state);
//   ... the op log imports the batch ...
//   summary = kelm::check_import_vv_matches(std::move(summary), log, old_vv);
//
// A summary is built only for a batch that stands on nothing the document holds: new peers,
// each from counter 0, deps inside the batch, ops on plain root maps or on containers the batch
// creates. Anything else is "no summary", never an error; the only error is a change that names
// a root container no peer can create (InvalidRootContainerName), and the batch is refused.
#pragma once

#include <optional>
#include <set>
#include <span>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

class OpLog;
class DocumentState;

struct ImportSummary {
  VersionVector vv;                         // peer -> the end counter of its changes in the batch
  std::set<InternalString> root_map_names;  // the plain root maps the batch writes
};

// The caller holds the op log; batch: the changes as decoded, before the op log takes them.
base::Result<std::optional<ImportSummary>, KelmError> validate_import_container_names(const OpLog& log,
                                                                                      std::span<const Change> batch);

// Keeps the summary only while the state holds none of its root maps, decoded or as a record.
// The caller holds the state.
std::optional<ImportSummary> check_root_containers_absent(std::optional<ImportSummary> summary,
                                                          const DocumentState& state);

// Keeps the summary only when the op log grew by exactly the batch: each of the summary's peers
// ends where the summary says, and every other counter is the larger of the one before the
// import (old_vv) and the summary's.
std::optional<ImportSummary> check_import_vv_matches(std::optional<ImportSummary> summary, const OpLog& log,
                                                     const VersionVector& old_vv);

}  // namespace kelm
