// DiffCalculator: the per-container differences between two versions, as a fresh calculator for
// one import or commit (`Once`) or as the document's own calculator for its checkouts
// (`Persistent`), which keeps each text's and list's tracker between calculations.
//
//   kelm::DiffCalculator calc(kelm::RetainMode::Persistent);
//   WF_TRY(kelm::CalculatedDiff d, calc.calculate(oplog, from_vv, from, to_vv, to));
//   WF_TRY_VOID(state.apply_diff(std::move(d.batch)));   // d.mode: how `to` relates to `from`
//
// A kept tracker holds every op of its container up to the union of the versions it served; a
// later calculation replays only the ops beyond that and walks only the spans that change, so a
// checkout costs the ops between its two versions, not the history. The first calculation that
// touches a text or list replays its whole history once.
//
// Our design in place of a table of calculators with one phase each per kind (tracking, feeding,
// calculating): maps, counters, movable lists and trees are computed as calc_document_diff does,
// and the kept trackers answer texts and lists through its KeptSequenceDiffs hook. The results
// are those of calc_document_diff, the list deltas in their normal form (normalize_list_diff); a
// trimmed history (a shallow-root seed) and whatever a kept tracker cannot answer (a history it
// refuses) fall back to calc_document_diff itself.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "base/result.hpp"
#include "kelm/diff_calc/document_diff.hpp"

namespace kelm {

enum class RetainMode : std::uint8_t { Once, Persistent };

class DiffCalculator {
 public:
  explicit DiffCalculator(RetainMode mode);
  ~DiffCalculator();
  DiffCalculator(const DiffCalculator&) = delete;
  DiffCalculator& operator=(const DiffCalculator&) = delete;

  // Equal versions answer an empty batch with mode Linear and leave a Once calculator unused. A
  // second calculation on a used Once calculator stops the program ("DiffCalculator with
  // retain_mode Once can only be used once"); one that failed does not count as a use.
  base::Result<CalculatedDiff, KelmError> calculate(const OpLog& oplog, const VersionVector& from_vv,
                                                    const Frontiers& from, const VersionVector& to_vv,
                                                    const Frontiers& to, const ShallowRootSeed* root = nullptr);

  RetainMode retain_mode() const { return mode_; }
  // The texts and lists whose trackers are kept.
  std::size_t kept_trackers() const;
  // Drops every kept tracker (the op log was emptied or replaced).
  void clear();

 private:
  class Kept;
  RetainMode mode_;
  bool used_ = false;
  std::unique_ptr<Kept> kept_;
};

}  // namespace kelm
