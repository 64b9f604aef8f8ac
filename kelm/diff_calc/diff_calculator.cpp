#include "kelm/diff_calc/diff_calculator.hpp"

#include <variant>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

struct KeptTracker {
  VersionVector version;  // every op of the container up to here is replayed
  std::variant<TextReplay, ListReplay> replay;
};

bool covers(const VersionVector& a, const VersionVector& b) {
  auto order = a.partial_cmp(b);
  return order && *order != VersionOrder::Less;
}

}  // namespace

class DiffCalculator::Kept final : public KeptSequenceDiffs {
 public:
  base::Result<std::optional<InternalDiff>, KelmError> sequence_diff(const OpLog& oplog, ContainerIdx idx,
                                                                    const DiffCalcVersionInfo& info) override {
    VersionVector both = info.from_vv;
    both.merge(info.to_vv);
    auto found = trackers_.find(idx);
    // An op log that no longer holds what the tracker replayed (emptied, or a rolled-back import)
    // invalidates it.
    if (found != trackers_.end() && !covers(oplog.vv(), found->second.version)) {
      trackers_.erase(found);
      found = trackers_.end();
    }
    if (found == trackers_.end()) {
      KeptTracker fresh;
      if (idx.container_type().kind() == ContainerKind::Text) {
        fresh.replay.emplace<TextReplay>();
      } else {
        fresh.replay.emplace<ListReplay>();
      }
      found = trackers_.emplace(idx, std::move(fresh)).first;
    }
    KeptTracker& kept = found->second;
    std::optional<InternalDiff> diff = extend_and_diff(oplog, idx, kept, std::move(both), info);
    // What the kept tracker cannot answer (a history it refuses), a fresh calculation does.
    if (!diff) trackers_.erase(idx);
    return diff;
  }

  std::size_t size() const { return trackers_.size(); }
  void clear() { trackers_.clear(); }

 private:
  static std::optional<InternalDiff> extend_and_diff(const OpLog& oplog, ContainerIdx idx, KeptTracker& kept,
                                                     VersionVector both, const DiffCalcVersionInfo& info) {
    if (!covers(kept.version, both)) {
      both.merge(kept.version);
      auto start = oplog.dag().vv_to_frontiers(kept.version);
      auto end = oplog.dag().vv_to_frontiers(both);
      if (!start || !end) return std::nullopt;
      auto ops = container_ops_between(oplog, kept.version, *start, both, *end, idx);
      if (!ops) return std::nullopt;
      const bool whole = std::visit(
          [&](auto& replay) {
            auto applied = replay.apply(*ops, true);
            if constexpr (std::is_same_v<std::decay_t<decltype(applied)>, base::Result<bool, KelmError>>) {
              return applied && *applied;
            } else {
              return applied.ok();
            }
          },
          kept.replay);
      if (!whole) return std::nullopt;
      kept.version = std::move(both);
    }
    return std::visit(
        [&](auto& replay) -> std::optional<InternalDiff> {
          auto diff = replay.diff(info.from_vv, info.to_vv, SequenceWalk::ChangedSpans);
          if (!diff) return std::nullopt;
          return InternalDiff(std::move(*diff));
        },
        kept.replay);
  }

  std::unordered_map<ContainerIdx, KeptTracker> trackers_;
};

DiffCalculator::DiffCalculator(RetainMode mode) : mode_(mode) {
  if (mode_ == RetainMode::Persistent) kept_ = std::make_unique<Kept>();
}

DiffCalculator::~DiffCalculator() = default;

base::Result<CalculatedDiff, KelmError> DiffCalculator::calculate(const OpLog& oplog, const VersionVector& from_vv,
                                                                  const Frontiers& from, const VersionVector& to_vv,
                                                                  const Frontiers& to, const ShallowRootSeed* root) {
  if (from_vv == to_vv) {
    CalculatedDiff same;
    same.batch.new_version = to;
    same.batch.by = TriggerKind::Import;
    return same;
  }
  if (mode_ == RetainMode::Once) {
    if (used_) panic("DiffCalculator with retain_mode Once can only be used once");
    WF_TRY(CalculatedDiff calculated, calc_document_diff_with(oplog, from_vv, from, to_vv, to, root, nullptr));
    used_ = true;
    return calculated;
  }
  // A trimmed history replays onto its root's states, which the seed holds, not a kept tracker.
  return calc_document_diff_with(oplog, from_vv, from, to_vv, to, root, root ? nullptr : kept_.get());
}

std::size_t DiffCalculator::kept_trackers() const { return kept_ ? kept_->size() : 0; }

void DiffCalculator::clear() {
  if (kept_) kept_->clear();
}

}  // namespace kelm
