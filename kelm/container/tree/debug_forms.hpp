// Debug forms of tree parents, child positions and tree diffs.
//
//   kelm::debug_form(kelm::TreeParentId::root()).plain();   // Root
//   kelm::debug_form(position).plain();   // NodePosition { position: FractionalIndex([128]), idlp: L3@1 }
//   kelm::debug_form(diff).plain();       // TreeDiff { diff: [TreeDiffItem { target: …, action: Create { … } }] }
//   kelm::tree_delta_debug_string(delta); // TreeDelta{ diff: [\n\t…, \n]}
//   kelm::debug_form(a, b).plain();       // NodePosition { … }..NodePosition { … }
#pragma once

#include <string>

#include "kelm/container/tree/tree_diff.hpp"
#include "kelm/container/tree/tree_state.hpp"
#include "kelm/core/debug_form.hpp"

namespace kelm {

DebugForm debug_form(const TreeParentId& parent);
DebugForm debug_form(const FractionalIndex& index);
DebugForm debug_form(const NodePosition& position);
DebugForm debug_form(const TreeDiffItem& item);  // action: Create, Move or Delete with its fields
DebugForm debug_form(const TreeDiff& diff);
DebugForm debug_form(const TreeDeltaItem& item);
// Written by hand: one item a line, each behind a tab.
std::string tree_delta_debug_string(const TreeDelta& delta);
// A range of two positions: the first, "..", then the second.
DebugForm debug_form(const NodePosition& start, const NodePosition& end);

}  // namespace kelm
