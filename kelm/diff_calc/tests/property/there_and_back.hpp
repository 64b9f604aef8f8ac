// The round trip of the property tests: on a log holding everything, a state at one version plus
// the diff to another shows the other, and plus the diff back shows the first again.
#pragma once

#include <rapidcheck.h>

#include "../diff_peers.hpp"

namespace kelm::test {

// From peers[1]'s version to peers[2]'s and back on peers[0], which takes both first.
// same(x, y) compares two states beyond their deep values.
template <class Peer, class Same>
void check_there_and_back(std::vector<Peer>& peers, const Same& same) {
  Version a = version_of(peers[1]), b = version_of(peers[2]);
  RC_ASSERT(peers[0].take_from(peers[1]).ok());
  RC_ASSERT(peers[0].take_from(peers[2]).ok());
  auto state = state_at(peers[0], a.vv, a.f);
  auto at_a = state_at(peers[0], a.vv, a.f);
  auto at_b = state_at(peers[0], b.vv, b.f);
  RC_ASSERT(state.ok() && at_a.ok() && at_b.ok());
  std::lock_guard lock(peers[0].doc->state_lock());
  const OpLog& log = peers[0].doc->oplog_locked();
  auto forward = calc_document_diff(log, a.vv, a.f, b.vv, b.f);
  RC_ASSERT(forward.ok());
  RC_ASSERT(state->apply_diff(std::move(*forward)).ok());
  RC_LOG() << debug_string(*state->get_root_deep_value()) << "\n" << debug_string(*at_b->get_root_deep_value());
  RC_ASSERT(*state->get_root_deep_value() == *at_b->get_root_deep_value());
  RC_ASSERT(same(*state, *at_b));
  auto back = calc_document_diff(log, b.vv, b.f, a.vv, a.f);
  RC_ASSERT(back.ok());
  RC_ASSERT(state->apply_diff(std::move(*back)).ok());
  RC_ASSERT(*state->get_root_deep_value() == *at_a->get_root_deep_value());
  RC_ASSERT(same(*state, *at_a));
}

}  // namespace kelm::test
