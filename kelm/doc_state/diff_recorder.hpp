// The events of one operation on the document state, as its subscribers get them: the events
// the state recorded, batch by batch, joined where they come from one trigger and one origin,
// with each container listed once (its diffs composed) and the containers ordered parents first.
//
//   std::vector<kelm::DocEvent> events = kelm::convert_diffs_to_events(state.take_events());
//
// Design note: the recorder of pending batches, cut into events when the next batch has another
// origin or trigger, is replaced by converting each batch into an event as it is applied (the
// state builds the container's path then, while the batch's parents are as it leaves them) and
// joining the events here when the operation's events are taken. Every operation takes its
// events when it ends, so the batches joined are those the recorder would have joined.
//
// A repair: a container's whole content (it came back into view, `whole`) joined with a change of
// another batch: the newer whole content stands in place of the earlier diff, never composed
// after it, also when neither carries an own change, where the joining rule composes the two
// then (composing would insert the content on top of what the earlier change inserted). The own
// changes are composed when either side carries one.
#pragma once

#include <vector>

#include "kelm/doc_state/doc_event.hpp"

namespace kelm {

// `second` applied after `first`, two diffs of one container: deltas compose, a map key keeps
// its later write, tree items follow each other, counters add. Both must be of one kind.
void compose_external_diff(ExternalDiff& first, ExternalDiff&& second);

// Consecutive events of one trigger and origin become one: from the first's version to the
// last's, a container changed by several listed once with the composed diff (a container brought
// back keeps its newest whole content, and its own changes compose).
std::vector<DocEvent> convert_diffs_to_events(std::vector<DocEvent> recorded);

// Parents before children: by path length, then roots before normal containers, which go by
// the counter that created them; ties keep their order.
void sort_container_events(std::vector<ContainerDiffEvent>& diffs);

}  // namespace kelm
