// MapCalculator: a map's diff between two versions. In Linear and ImportGreaterUpdates mode each
// key's winner among the ops fed is resolved while they arrive (the larger IdLp, Lamport time
// first, wins; the same op twice ends with its own value), and the diff says that mode: the
// state keeps a key's newer write against an ImportGreaterUpdates diff, so a source's op with a
// larger Lamport time still wins over the target's ops beside it. In Checkout and Import mode
// the ops only mark their keys, whose values at both versions the history cache compares at the
// end, and the diff says Checkout.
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
  bool resolves_on_arrival() const { return mode_ == CalcMode::Linear || mode_ == CalcMode::ImportGreaterUpdates; }

  // None: touched, resolved at the end.
  std::unordered_map<InternalString, std::optional<Resolved>, InternalStringHash> keys_;
  ContainerIdx idx_;
  CalcMode mode_ = CalcMode::Checkout;
};

}  // namespace kelm
