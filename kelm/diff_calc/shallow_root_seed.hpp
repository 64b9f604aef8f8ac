// ShallowRootSeed: the state a trimmed history starts from. Its op log holds no op from before
// the shallow root, so a diff that needs more than the ops since the versions' common start
// replays the ops after the root onto the containers as they were at the root.
//
//   auto seed = std::make_shared<kelm::ShallowRootSeed>();
//   seed->frontiers = root; seed->vv = root_vv;
//   WF_TRY_VOID(kelm::decode_state_bytes(*seed->states, root_table));   // then
//   WF_TRY(auto batch, kelm::calc_document_diff(oplog, from_vv, from, to_vv, to, seed.get()));
#pragma once

#include <memory>

#include "kelm/doc_state/document_state.hpp"
#include "kelm/oplog/history_cache/container_states_at_root.hpp"
#include "kelm/version/frontiers.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct ShallowRootSeed {
  Frontiers frontiers;  // the root: the kept history's first op
  VersionVector vv;     // the version at the root, that op included
  // Every container as it was at the root (records decode on first read).
  std::unique_ptr<DocumentState> states;
  // The maps, movable lists and trees among them, as the history cache reads them.
  std::shared_ptr<ContainerStatesAtRoot> reads;
};

}  // namespace kelm
