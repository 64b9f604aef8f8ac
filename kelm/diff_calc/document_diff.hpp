// The per-container differences that take a document state from one version of its op log to
// another: the batch the document state applies after an import or for a checkout.
//
//   WF_TRY(kelm::DocumentDiff batch, kelm::calc_document_diff(oplog, from_vv, from, to_vv, to));
//   WF_TRY_VOID(state.apply_diff(std::move(batch)));   // the state now shows `to`
//
// Maps take each changed key's value at the target from the history cache, counters add the
// increments one side has and the other lacks, texts and lists replay their inserts and deletes
// into a sequence tracker from the versions' common start and compare what each version shows
// (texts with the anchors of their marks; movable lists with their moves, resolving every touched
// element's place and value from the history cache), and trees check a cache of every tree op
// out from one version to the other.
//
// A trimmed history passes its shallow-root seed: a walk that would start at or below the root
// starts at it, onto the containers as they were there.
#pragma once

#include "base/result.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/diff_calc/shallow_root_seed.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

base::Result<DocumentDiff, KelmError> calc_document_diff(const OpLog& oplog,
                                                         const VersionVector& from_vv, const Frontiers& from,
                                                         const VersionVector& to_vv, const Frontiers& to,
                                                         const ShallowRootSeed* root = nullptr);

}  // namespace kelm
