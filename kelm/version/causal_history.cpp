#include "kelm/version/causal_history.hpp"

#include "kelm/version/version_span_diff.hpp"

namespace kelm {

bool any_id_in_causal_history(std::span<const ID> ids, ID op, const VersionVector& vv) {
  for (const ID& id : ids) {
    // An earlier op of the same peer needs no lookup.
    if (id.peer == op.peer && id.counter < op.counter) return true;
    if (vv_includes_id(vv, id.peer, id.counter)) return true;
  }
  return false;
}

}  // namespace kelm
