// Debug forms of changes, ops and op contents, for logs and diagnostics.
//
//   kelm::debug_form(op).plain();    // Op { counter: 0, container: ContainerIdx(Map 0), content: Map(MapSet { … }) }
//   kelm::debug_form(change).pretty();
//
// Contents print under their family: List(…), Map(…), Tree(…) and Future(…) for counters and
// ops of unknown kinds. A value range that reaches beyond its arena prints as pending.
#pragma once

#include "kelm/change/change.hpp"
#include "kelm/change/op.hpp"
#include "kelm/core/debug_form.hpp"

namespace kelm {

DebugForm debug_form(const ValueSlice& slice);
DebugForm debug_form(const CompactDeleteSpan& span);
DebugForm debug_form(const OpContent& content);
DebugForm debug_form(const Op& op);
DebugForm debug_form(const Change& change);

}  // namespace kelm
