// The document state's side of loading a snapshot into a document that holds nothing: the
// emptiness test, the reset after a load that failed, the tree settings carried over to the
// trees it replaced, and the whole content as differences for the events of a loaded snapshot.
#include <algorithm>

#include "kelm/core/panic.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/doc_state/whole_state.hpp"

namespace kelm {

base::Result<void, KelmError> DocumentState::can_import_snapshot() {
  if (in_txn_) return base::Err(KelmError::import_when_in_txn());
  if (arena_.sizes().second != 0 || !store_is_empty()) {
    return base::Err(KelmError::decode_error("State is not empty, cannot import snapshot directly"));
  }
  return {};
}

void DocumentState::reset_state() {
  frontiers_ = Frontiers();
  last_ = LastState{};
  std::unordered_map<ContainerIdx, Stored>().swap(store_);
  // The queue's entries and total were the old slots'.
  value_cache_.clear();
  deep_cache_.clear();
  record_parents_->clear();
  parent_resolver_installed_ = false;
  load_level_ = 2;
  book_.reset();
  in_txn_ = false;
  changed_in_txn_.reset();
  changed_by_apply_.reset();
  local_undo_.reset();
  journal_.reset();
  events_.clear();
  events_at_journal_start_ = 0;
  dead_ = DeadContainersCache();
  live_cache_.reset();
}

void DocumentState::apply_tree_settings(const std::vector<TreeSetting>& settings) {
  for (const TreeSetting& setting : settings) {
    auto state = state_mut(setting.idx);
    if (!state) panic("InternalError: a tree setting names a container without a state");
    auto* tree = std::get_if<TreeState>(*state);
    if (!tree) continue;
    if (setting.enabled) {
      tree->enable_fractional_index(setting.jitter);
    } else {
      tree->disable_fractional_index();
    }
  }
}

std::vector<TreeSetting> DocumentState::tree_settings() {
  std::vector<ContainerIdx> held = container_indexes();
  std::sort(held.begin(), held.end(), [](ContainerIdx a, ContainerIdx b) { return a.to_index() < b.to_index(); });
  std::vector<TreeSetting> out;
  const TreeState fresh(0);
  for (ContainerIdx idx : held) {
    // A tree still encoded has a new tree's setting: settings live in decoded states only.
    if (!(idx.container_type() == ContainerType::tree()) || !is_decoded(idx)) continue;
    auto state = state_for_read(idx);
    const auto* tree = state ? std::get_if<TreeState>(*state) : nullptr;
    if (!tree || (tree->fractional_index_enabled() == fresh.fractional_index_enabled() && tree->jitter() == fresh.jitter())) {
      continue;
    }
    out.push_back({idx, tree->fractional_index_enabled(), tree->jitter()});
  }
  return out;
}

base::Result<std::vector<std::pair<ContainerIdx, ExternalDiff>>, KelmError> DocumentState::whole_state_diffs() {
  std::vector<ContainerIdx> held = container_indexes();
  std::sort(held.begin(), held.end(), [](ContainerIdx a, ContainerIdx b) { return a.to_index() < b.to_index(); });
  std::vector<std::pair<ContainerIdx, ExternalDiff>> out;
  out.reserve(held.size());
  for (ContainerIdx idx : held) {
    WF_TRY(ContainerState * state, state_for_read(idx));
    ExternalDiff whole = whole_state_diff(*state);
    if (std::optional<ContainerID> id = arena_.idx_to_id(idx)) resolve_mergeable_children(whole, *id, arena_);
    out.emplace_back(idx, std::move(whole));
  }
  return out;
}

}  // namespace kelm
