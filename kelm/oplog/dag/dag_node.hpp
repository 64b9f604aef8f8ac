// A node of the causal graph: a run of consecutive ops of one peer where only the first op
// has dependencies of its own; every later op depends on the op before it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kelm/core/ids.hpp"
#include "kelm/version/frontiers.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct DagNode {
  PeerID peer = 0;
  Counter cnt = 0;
  Lamport lamport = 0;
  std::uint32_t len = 0;
  Frontiers deps;
  // The version just before the node, computed on first demand and never changed afterwards.
  mutable std::shared_ptr<const VersionVector> vv;
  bool has_dependent = false;

  Counter ctr_end() const { return saturating_counter_add(cnt, len); }
  Counter ctr_last() const { return saturating_counter_add(cnt, std::int64_t(len) - 1); }
  ID id_start() const { return ID{peer, cnt}; }
  ID id_last() const { return ID{peer, ctr_last()}; }
  Lamport lamport_last() const { return lamport + len - 1; }
  bool contains(ID id) const { return id.peer == peer && id.counter >= cnt && id.counter < ctr_end(); }
  Lamport lamport_of(Counter c) const { return lamport + static_cast<Lamport>(c - cnt); }

  // The ops [from, to) as a node of their own; a slice starting inside depends on the op before.
  DagNode slice(std::uint32_t from, std::uint32_t to) const;
};

using DagNodePtr = std::shared_ptr<const DagNode>;

// Appends node to the nodes of one block being built in counter order, or extends the last one
// when node only continues it (its one dep is the op just before, its lamports follow on).
void push_merged(std::vector<DagNode>& list, DagNode node);

}  // namespace kelm
