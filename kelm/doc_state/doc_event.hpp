// The events of a document: what one commit, import or checkout changed, container by
// container, in the form subscribers read (list deltas of values, text deltas, resolved map
// entries, tree items, counter increments), each with the path of its container.
//
//   for (const kelm::DocEvent& e : state.take_events()) {
//     e.by;                                  // Local, Import or Checkout
//     for (const auto& d : e.diffs) d.id;    // the container, d.diff its change
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "kelm/container_state/container_state.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/doc_state/container_path.hpp"
#include "kelm/version/frontiers.hpp"

namespace kelm {

// How to take a local commit back (made only for a document that keeps change summaries).
struct ChangeSummaryValue;

enum class TriggerKind : std::uint8_t { Local = 0, Import = 1, Checkout = 2 };

// What a batch itself changed in a container it brought back into view. Only a container of the
// batch's whole-content set (a tree node's metadata map an import creates, a mergeable child, a
// child gained beside a reported change) keeps it; every other one reports its content in place of
// its change and carries none.
struct OwnChange {
  std::optional<ExternalDiff> diff;
};

struct ContainerDiffEvent {
  ContainerID id;
  // For a container brought back into view: its whole content.
  ExternalDiff diff;
  // From the root down to the container; a container without one is left out of events.
  ContainerPath path;
  // Set only for a container of the whole-content set (see OwnChange).
  std::optional<OwnChange> own_change;
  // The diff is the container's whole content (it came back into view), with or without an own
  // change: joined events take it in place of, not on top of, an earlier change, and the undo
  // manager reads the container again.
  bool whole = false;
};

// A batch's events grow one by one: a move that may throw would make the vector copy each
// container's whole content as it grows.
static_assert(std::is_nothrow_move_constructible_v<ContainerDiffEvent>);

struct DocEvent {
  TriggerKind by = TriggerKind::Local;
  std::string origin;
  Frontiers from;
  Frontiers to;
  std::vector<ContainerDiffEvent> diffs;
  std::shared_ptr<const ChangeSummaryValue> summary;
};

// Whether a converted diff changes nothing (an empty delta, map or item list, a zero increment).
bool external_diff_is_empty(const ExternalDiff& diff);

}  // namespace kelm
