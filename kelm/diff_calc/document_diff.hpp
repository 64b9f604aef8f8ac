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

#include <functional>

#include "base/result.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/diff_calc/sequence_diffs.hpp"
#include "kelm/diff_calc/shallow_root_seed.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/oplog/dag/calc_mode.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

// The versions of one calculation as a container's diff sees them: the two ends and the version
// the walk replays from (a common ancestor of both, or `from` itself), with whether no change
// branches off below it.
struct DiffCalcVersionInfo {
  const VersionVector& from_vv;
  const VersionVector& to_vv;
  const Frontiers& from_frontiers;
  const Frontiers& to_frontiers;
  const VersionVector& replay_base_vv;
  bool replay_base_is_critical = false;
};
std::string debug_string(const DiffCalcVersionInfo& info);

// Text and list diffs that trackers kept from earlier calculations answer; none where they
// cannot, and the diff is computed afresh.
class KeptSequenceDiffs {
 public:
  virtual ~KeptSequenceDiffs() = default;
  virtual base::Result<std::optional<InternalDiff>, KelmError> sequence_diff(const OpLog& oplog, ContainerIdx idx,
                                                                            const DiffCalcVersionInfo& info) = 0;
};

struct CalculatedDiff {
  DocumentDiff batch;
  CalcMode mode = CalcMode::Linear;  // how `to` relates to `from`, as the walk found it
  // Every container the calculation worked on, also those whose diff came out empty (left out of
  // the batch), in no order.
  std::vector<ContainerIdx> worked_on;
};

// Hears each op of a container replayed, with the version it was made at.
using ReplayedOpSink = std::function<base::Result<void, KelmError>(const WalkedOp&)>;

// Every op of one container that `to` holds beyond `from` (from <= to), in causal order.
base::Result<void, KelmError> replay_container_ops(const OpLog& oplog, ContainerIdx idx, const VersionVector& from_vv,
                                                   const VersionVector& to_vv, const ReplayedOpSink& apply);

// Every op of one container from the empty version (from the root of a trimmed history) up to
// `to`, in causal order: what a diff replays when the ops since the walk's start do not suffice.
base::Result<void, KelmError> replay_container_history(const OpLog& oplog, ContainerIdx idx, const VersionVector& to_vv,
                                                       const ShallowRootSeed* root, const ReplayedOpSink& apply);
// The same ops up to from ∪ to, collected.
base::Result<std::vector<WalkedOp>, KelmError> container_history(const OpLog& oplog, const VersionVector& from_vv,
                                                                 const VersionVector& to_vv,
                                                                 const ShallowRootSeed* root, ContainerIdx idx);

// calc_document_diff with the walk's mode, and the kept trackers consulted for texts and lists.
base::Result<CalculatedDiff, KelmError> calc_document_diff_with(const OpLog& oplog, const VersionVector& from_vv,
                                                                const Frontiers& from, const VersionVector& to_vv,
                                                                const Frontiers& to, const ShallowRootSeed* root,
                                                                KeptSequenceDiffs* kept);

base::Result<DocumentDiff, KelmError> calc_document_diff(const OpLog& oplog,
                                                         const VersionVector& from_vv, const Frontiers& from,
                                                         const VersionVector& to_vv, const Frontiers& to,
                                                         const ShallowRootSeed* root = nullptr);

}  // namespace kelm
