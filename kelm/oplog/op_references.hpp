// References that imported ops make to things other ops created, and their check.
//
//   kelm::PendingReferences refs;
//   kelm::record_op_references(change, refs);             // while the import inserts it
//   auto ok = kelm::check_imported_op_references(log, std::move(refs));
//   if (!ok) { /* refuse the import: ok.error() names the op and its missing target */ }
//
// A peer can send a style end without its style start, a movable-list move or set of an
// element that does not exist (or is not a list insert, or came later), or a tree op under a
// parent it never saw. The containers' states rely on these targets, so the import checks
// every recorded reference against the stored history before the state sees the ops.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "kelm/arena/container_idx.hpp"
#include "kelm/change/change.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

class OpLog;

struct StyleEndReference {
  ID op;
  ContainerIdx container;
};

struct ElementReference {
  ID op;
  IdLp element;
  ContainerIdx container;
  Lamport op_lamport = 0;
};

enum class TreeReferenceKind : std::uint8_t { Parent = 0, Deleted = 1 };

struct TreeReference {
  ID op;
  TreeID node;
  ContainerIdx container;
  TreeReferenceKind kind = TreeReferenceKind::Parent;
};

struct PendingReferences {
  std::vector<StyleEndReference> style_ends;
  std::vector<ElementReference> elements;
  std::vector<TreeReference> tree_nodes;

  bool empty() const { return style_ends.empty() && elements.empty() && tree_nodes.empty(); }
};

// Records the references of one change (its lamport already assigned). A style end right after
// its style start in the same change, and a tree reference to a node an earlier op of the same
// change created or moved, need no check and are not recorded; with_tree false (a local change)
// records no tree reference at all.
void record_op_references(const Change& change, PendingReferences& refs, bool with_tree = true);

// Checks style ends, then movable-list targets, then tree references, each in recorded order;
// the first failing reference is returned as a decode error.
base::Result<void, KelmError> check_imported_op_references(const OpLog& log, PendingReferences refs);

// Whether `earlier` is in the causal history of `op` (an op the log holds).
bool in_causal_history_of(const OpLog& log, ID earlier, ID op);

}  // namespace kelm
