// DocDirectImport: the document state as the op log's direct-import target. When the imported
// changes simply continue the version the state shows, their ops are written straight into the
// containers instead of going through the diff calculator. Before anything is written every op
// is checked in order (check_direct_op): whether its container and content allow the short path,
// and, for lists and texts, whether its position fits the length the earlier ops of the run
// leave — a peer's blob that names a position past the end is refused here with the same texts
// the diff path gives.
//
//   kelm::DocDirectImport target(state);
//   WF_TRY(bool applied, kelm::try_apply_directly(log, target, before, /*emit=*/false, true));
//
// Nothing is recorded for events: the document takes this path only while nobody listens.
// One object serves one import run; the per-run bookkeeping (containers checked, texts that
// started empty, lists holding children) lives in it beside the op log's scratch lengths.
#pragma once

#include <unordered_set>

#include "kelm/doc_state/document_state.hpp"
#include "kelm/oplog/direct_import.hpp"

namespace kelm {

class DocDirectImport final : public DirectImportState {
 public:
  explicit DocDirectImport(DocumentState& state) : state_(state) {}

  const Frontiers& frontiers() const override { return state_.frontiers(); }
  void set_frontiers(Frontiers frontiers) override { state_.set_frontiers(std::move(frontiers)); }
  base::Result<bool, KelmError> check_direct_op(DirectCheckScratch& scratch, const Op& op) override;
  base::Result<void, KelmError> apply_state_op(const StateOp& op) override;
  void after_direct_import(std::span<const DirectImportItem>, bool) override {}

 private:
  // The checks made once per container and run: false when the container must take the diff path.
  base::Result<bool, KelmError> check_first_use(DirectCheckScratch& scratch, ContainerIdx idx);
  bool reaches_root(ContainerIdx idx) const;
  base::Result<bool, KelmError> check_map_set(ContainerIdx idx, const MapSet& set);
  base::Result<bool, KelmError> check_delete(std::uint64_t& len, ContainerIdx idx, const CompactDeleteSpan& span);

  DocumentState& state_;
  std::unordered_set<ContainerIdx> fresh_texts_;
  std::unordered_set<ContainerIdx> lists_with_children_;
};

}  // namespace kelm
