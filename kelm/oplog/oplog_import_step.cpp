/*
 * Runs an import on the op log and pairs its status with a version vector from before it; the
 * cloning variant must copy that vector first, since importing can advance the log's version.
 */
#include "kelm/oplog/oplog_import_step.hpp"

#include <utility>

namespace kelm {

base::Result<OpLogImportStep, KelmError> import_oplog_step(OpLog& log, std::vector<Change> changes,
                                                           std::shared_ptr<VersionVector> vv_before) {
  WF_TRY(ImportStatus status, log.import_changes(std::move(changes)));
  return OpLogImportStep{std::move(status), std::move(vv_before)};
}

base::Result<OpLogImportStep, KelmError> import_with_cloned_vv(OpLog& log, std::vector<Change> changes) {
  return import_oplog_step(log, std::move(changes), std::make_shared<VersionVector>(log.vv()));
}

}  // namespace kelm
