// Root containers that an import or a return to the latest version meets get a state of their
// own, also when their ops add up to nothing: a root a peer wrote and emptied shows, empty, in
// the value of every replica that holds those ops, whichever way the ops reached it.
//
//   kelm::ensure_root_container_states(state, calculated.worked_on);   // after the apply
//   kelm::ensure_pending_root_states(state, log);                        // changes left waiting
//
// Normal containers and mergeable children are left as they are: they show through a parent.
// The caller holds the document's lock.
#pragma once

#include <vector>

#include "kelm/doc_state/document_state.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

// Every root of containers (indexes of the state's arena) that the state does not hold gets an
// empty state of its kind. An index the arena does not know is passed over.
void ensure_root_container_states(DocumentState& state, const std::vector<ContainerIdx>& containers);

// The roots that the changes waiting for a dependency use get an empty state now, so that the
// document holds them (empty) before their ops can be applied.
void ensure_pending_root_states(DocumentState& state, const OpLog& log);

}  // namespace kelm
