// Root containers that an import or a return to the latest version meets get a state of their
// own, also when their ops add up to nothing: a root a peer wrote and emptied shows, empty, in
// the value of every replica that holds those ops, whichever way the ops reached it.
//
//   kelm::ensure_root_container_states(state, calculated.worked_on);   // after the apply
//   kelm::ensure_pending_root_states(state, log);                        // changes left waiting
//
// A state moved to an older version shows exactly the roots written by then:
//
//   WF_TRY_VOID(kelm::settle_roots_at(state, log, seed, calculated.worked_on, to_vv));
//
// Normal containers and mergeable children are left as they are: they show through a parent.
// The caller holds the document's lock.
#pragma once

#include <vector>

#include "base/result.hpp"
#include "kelm/diff_calc/shallow_root_seed.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

// Every root of containers (indexes of the state's arena) that the state does not hold gets an
// empty state of its kind. An index the arena does not know is passed over.
void ensure_root_container_states(DocumentState& state, const std::vector<ContainerIdx>& containers);

// The roots that the changes waiting for a dependency use get an empty state now, so that the
// document holds them (empty) before their ops can be applied.
void ensure_pending_root_states(DocumentState& state, const OpLog& log);

// After the state moved to `at` over a diff that worked on `worked_on`: the roots among those
// get their state (ensure_root_container_states), and every root that holds nothing and that no
// op within `at` wrote, nor a trimmed history's root holds, gives its state back: it did not
// exist at `at` (a root only asked for by name included). The history is read only when such
// an empty root is held.
base::Result<void, KelmError> settle_roots_at(DocumentState& state, const OpLog& log, const ShallowRootSeed* root,
                                              const std::vector<ContainerIdx>& worked_on, const VersionVector& at);

}  // namespace kelm
