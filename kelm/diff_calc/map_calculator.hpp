// MapCalculator: a map's diff between two versions. In Linear mode each key's winner is resolved
// while the ops arrive (the larger IdLp, Lamport time first, wins; the same op twice ends with
// its own value); in the other modes the ops only mark their keys, whose values at both versions
// the history cache compares at the end.
//
// ImportGreaterUpdates resolves through the history cache too: the walks propose it for a target
// with several heads above the source, whose ops beside the source may carry smaller Lamport
// times than the source's own ops on a key, and the source's op then still wins. The diff says
// the mode it was started with when the target holds the whole source, Checkout otherwise (a
// target beside the source may lack keys the source has, which only a checkout removes).
//
//   kelm::MapCalculator calc(map_idx);
//   calc.start_tracking(kelm::CalcMode::Linear);
//   calc.apply_change(slice);                         // each map op between the versions
//   WF_TRY(auto diff, calc.calculate_diff(oplog, info, ctx));   // (Map delta, mode)
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>

#include "base/result.hpp"
#include "kelm/diff_calc/calculator_context.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/diff_calc/raw_diff.hpp"
#include "kelm/oplog/history_cache/sliced_op.hpp"

namespace kelm {

class MapCalculator {
 public:
  explicit MapCalculator(ContainerIdx idx) : idx_(idx) {}

  void start_tracking(CalcMode mode);
  void apply_change(const SlicedOp& op);
  base::Result<std::pair<RawDiff, CalcMode>, KelmError> calculate_diff(const OpLog& oplog,
                                                                      const DiffCalcVersionInfo& info,
                                                                      NewContainerContext& ctx);
  // After a diff is taken: empty, in Checkout mode.
  void clean_up();

 private:
  struct Resolved {
    std::optional<KelmValue> value;  // none: the winner deletes the key
    IdLp idlp;
  };
  bool resolves_on_arrival() const { return mode_ == CalcMode::Linear; }

  // None: touched, resolved at the end.
  std::unordered_map<InternalString, std::optional<Resolved>, InternalStringHash> keys_;
  ContainerIdx idx_;
  CalcMode mode_ = CalcMode::Checkout;
};

}  // namespace kelm
