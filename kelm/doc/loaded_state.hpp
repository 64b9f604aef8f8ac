// A whole state loaded into an empty document as it stands (a snapshot's state section): the
// parents of its containers taken from the state itself, and the one event that tells its
// subscribers what the document now holds.
//
//   WF_TRY_VOID(decode_state_bytes(state, table));
//   WF_TRY_VOID(link_loaded_children(state, arena));
//   if (state.recording()) WF_TRY(DocEvent event, whole_document_event(state, frontiers));
#pragma once

#include "kelm/arena/shared_arena.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/doc_state/doc_event.hpp"

namespace kelm {

// Every container in view with its whole content, parents first, an empty one with an empty
// diff: a subscriber hears of every root the document's value shows.
base::Result<DocEvent, KelmError> whole_document_event(DocumentState& state, const Frontiers& to);
// Registers each loaded container's children with the arena, from the roots down; refuses a
// state in which a container holds one of its ancestors.
base::Result<void, KelmError> link_loaded_children(DocumentState& state, const SharedArena& arena);

}  // namespace kelm
