// The op-log side of a document import: the op log imports the changes, and the version vector
// it had before them travels on with the result, for the document's later steps (the diff from
// the old version, the state's known version on the direct-apply path).
//
//   WF_TRY(kelm::OpLogImportStep step, kelm::import_with_cloned_vv(log, std::move(changes)));
//   step.status.applied;   // what the op log inserted, as OpLog::import_changes reports it
//   *step.vv_before;       // the op log's version before the import, a copy of its own
//
// A refused import returns the op log's error and leaves the op log as it was.
#pragma once

#include <memory>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct OpLogImportStep {
  ImportStatus status;
  std::shared_ptr<const VersionVector> vv_before;
};

// vv_before is the caller's record of the op log's version before the import.
base::Result<OpLogImportStep, KelmError> import_oplog_step(OpLog& log, std::vector<Change> changes,
                                                           std::shared_ptr<VersionVector> vv_before);

// The import step with a fresh duplicate of the op log's current version vector: the handle
// has one holder, so nothing else sees it change, and it never aliases the op log's own vector.
base::Result<OpLogImportStep, KelmError> import_with_cloned_vv(OpLog& log, std::vector<Change> changes);

}  // namespace kelm
