// Debug forms of tree parents and child positions.
//
//   kelm::debug_form(kelm::TreeParentId::root()).plain();   // Root
//   kelm::debug_form(position).plain();   // NodePosition { position: FractionalIndex(80), idlp: L3@1 }
#pragma once

#include "kelm/container/tree/tree_state.hpp"
#include "kelm/core/debug_form.hpp"

namespace kelm {

DebugForm debug_form(const TreeParentId& parent);
DebugForm debug_form(const FractionalIndex& index);
DebugForm debug_form(const NodePosition& position);

}  // namespace kelm
