// ShallowRootState: what the history cache reads of the document state at the shallow root of
// a trimmed history — the entries of maps, the elements of movable lists and the nodes of
// trees that were set before the history starts. It has its own lock, taken inside the
// history-cache lock; reading a container decodes it on demand and may fail on corrupt bytes.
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

 private:
  std::mutex mutex_;
};

}  // namespace kelm
