// Whether an incoming batch can skip the causal graph and the diff calculation: a batch of new
// peers only, complete in itself, that writes plain values into root maps no stored change
// names. The document then registers the plan's root maps and builds their states straight
// from the batch; without a plan it takes the ordinary import.
//
//   if (auto plan = kelm::plan_direct_import(log, batch)) {
//     plan->peer_ends;    // peer -> the end counter of its run in the batch
//     plan->root_maps;    // the root maps the batch writes
//   }
//
// The caller holds the op log. The test never fails: every reason against it is "no plan". Only
// a set into a root map whose name is not a valid root name stops, as a broken invariant.
//
// Two repairs: a delete in a map whose name no root can carry is accepted, but that name is not
// put in the plan, since the import registers every name of the plan as a root and would stop
// on it; and a peer's run whose end would pass the largest counter gets no plan rather than
// counters that wrap.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>

#include "kelm/change/change.hpp"
#include "kelm/core/internal_string.hpp"

namespace kelm {

class OpLog;

struct DirectImportPlan {
  std::map<PeerID, Counter> peer_ends;
  std::set<InternalString> root_maps;
};

std::optional<DirectImportPlan> plan_direct_import(const OpLog& log, std::span<const Change> batch);

}  // namespace kelm
