// ShallowRootState: what the history cache reads of the document state at the shallow root of
// a trimmed history — the entries of maps, the elements of lists and movable lists, the text and
// marks of texts and the nodes of trees that were set before the history starts. It has its own
// lock, taken inside the history-cache lock; reading a container decodes it on demand and may
// fail on corrupt bytes. A container it does not hold reads as empty.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "kelm/arena/container_idx.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/container/richtext/richtext_rope.hpp"

namespace kelm {

struct ShallowMapEntry {
  InternalString key;
  std::optional<KelmValue> value;  // none: deleted
  PeerID peer = 0;
  Lamport lamport = 0;
};

struct ShallowListElement {
  CompactIdLp element;
  KelmValue value;
  IdLp value_id;  // the op that last set the value
  IdLp pos;       // the op that placed the element where it is
};

struct ShallowTreeNode {
  TreeID target;
  std::optional<TreeID> parent;  // none: the root; kDeletedTreeRoot: deleted
  std::optional<Bytes> position;
  IdFull last_move;
};

// An element of a list or movable list at the root, with the id of the op that inserted it.
struct ShallowListItem {
  KelmValue value;
  IdFull id;
  friend bool operator==(const ShallowListItem&, const ShallowListItem&) = default;
};

// The counters of one peer that a span read asks for: from the smaller to the larger of start
// and end, the larger excluded.
struct ShallowSpan {
  PeerID peer = 0;
  Counter start = 0;
  Counter end = 0;
};

class ShallowRootState {
 public:
  virtual ~ShallowRootState() = default;

  std::mutex& mutex() { return mutex_; }

  virtual std::vector<ContainerIdx> containers() const = 0;
  // Every entry of the map, deletions included.
  virtual base::Result<std::vector<ShallowMapEntry>, KelmError> map_entries(ContainerIdx map) const = 0;
  virtual base::Result<std::vector<ShallowListElement>, KelmError> movable_list_elements(ContainerIdx list) const = 0;
  // The live nodes, then the deleted ones.
  virtual base::Result<std::vector<ShallowTreeNode>, KelmError> tree_nodes(ContainerIdx tree) const = 0;
  // The elements of a list or movable list inserted by the span's ops, in counter order.
  virtual base::Result<std::vector<ShallowListItem>, KelmError> list_items_in_span(ContainerIdx list,
                                                                                  ShallowSpan span) const = 0;
  // The text and marks the span's ops made, walked from its start counter to its end counter:
  // each counter once, text cut to the span, in counter order.
  virtual base::Result<std::vector<RichtextElement>, KelmError> text_chunks_in_span(ContainerIdx text,
                                                                                    ShallowSpan span) const = 0;
  // Every text chunk and mark anchor of the text in document order.
  virtual base::Result<std::vector<RichtextElement>, KelmError> text_chunks(ContainerIdx text) const = 0;
  // The mark whose start anchor the op `anchor` made, with the index of the last entity before
  // the anchor (0 when the anchor comes first).
  virtual base::Result<std::optional<std::pair<SharedStyleOp, std::uint64_t>>, KelmError> style_start(
      ContainerIdx text, ID anchor) const = 0;

 private:
  std::mutex mutex_;
};

}  // namespace kelm
