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
// Repairs: a delete is accepted in any root map, but a map whose name is not a valid root name
// stays out of the plan's names: the document registers those names as roots, which stops the
// program on such a name, and a delete of a key no state holds leaves nothing to build. Any root
// whose name begins with the mergeable prefix is refused, its path well-formed or not: no plain
// root may carry that prefix, and registering one as a root would stop in the same way. A peer's
// run whose end would pass the largest counter gets no plan rather than counters that wrap.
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
