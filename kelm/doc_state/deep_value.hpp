// The deep value of one container: its value with every child container replaced by the child's
// own deep value, down to the leaves.
//
//   WF_TRY(kelm::KelmValue v, kelm::deep_value_of_container(state, show_idx));
//
// The walk keeps its own stack of frames, one per container on the way down, so a document nested
// a hundred thousand levels deep (which any peer can send) reads like a flat one. A map entry that
// marks a mergeable child reads as that child's deep value; a container the store does not hold
// reads as the empty value of its kind. Stored bytes can name a container twice or inside itself:
// a second mention reuses the first result, and a container inside itself is a decode error.
// With ids, every container's result is the map {"cid": its id's text, "value": its deep value},
// except a tree node's metadata and what lies below it, which read plain.
// Each container's result is kept in the state's deep value cache (deep_value_cache.hpp) and
// handed out again until it or a container below it changes: a read after one change walks only
// the containers on the way down to it.
//
// Roots of one name and different kinds: the document's value shows the one that holds
// something, or one that holds nothing when none does, and among those the last in the order of
// their types (Text, Map, List, MovableList, Tree, Counter, then Unknown by its code). The order
// in which the arena registered them would do as well on one replica, but it is the order in
// which this replica met them: an emptied list "y" and an emptied text "y" read {"y":[]} on one
// replica and {"y":""} on another. The types' order is the same on every replica.
#pragma once

#include "base/result.hpp"
#include "kelm/arena/container_idx.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

class DocumentState;

base::Result<KelmValue, KelmError> deep_value_of_container(DocumentState& state, ContainerIdx idx, bool with_ids = false);

// The deep values of the root containers by name. Roots of different kinds may share a name
// (two peers chose it for different things): the name shows one that holds something, or one
// that holds nothing when none does, and among those the last in the kinds' order (see the top
// of this file). With held_only, a root
// that was only registered (by a handler, or by a blob that was refused after naming it) and
// holds no state is no part of the value.
base::Result<KelmValue, KelmError> roots_deep_value(DocumentState& state, bool held_only, bool with_ids = false);

}  // namespace kelm
