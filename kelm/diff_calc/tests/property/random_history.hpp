// A random three-peer history over every container kind, with every version some peer was at,
// and a Persistent calculator moved from version to version through it.
#pragma once

#include <memory>
#include <vector>

#include <rapidcheck.h>

#include "kelm/diff_calc/diff_calculator.hpp"
#include "random_edits.hpp"
#include "base/testing/uniform_draws.hpp"

namespace kelm::test {

using base::testing::uniform_in_range;

struct History {
  std::vector<DiffPeer> peers;
  std::vector<Version> versions{Version{}};
};

// Peer 0 ends holding every change. With `keys_taken_away`, a map key set is now and then
// removed again at once.
inline std::unique_ptr<History> random_history(bool keys_taken_away) {
  auto h = std::make_unique<History>();
  auto steps = *random_steps(40);
  for (PeerID id : {1, 2, 3}) h->peers.emplace_back(id);
  for (const Step& s : steps) {
    RC_ASSERT(run(h->peers, s).ok());
    if (keys_taken_away && s.action == kMapSet && s.b % 4 == 0) {
      DiffPeer& p = h->peers[static_cast<std::size_t>(s.peer)];
      RC_ASSERT(with_transaction(p.doc, [&](Transaction& t) {
                  return p.meta.remove(&t, std::string(1, char('k' + s.a % 3)));
                }).ok());
    }
    h->versions.push_back(version_of(h->peers[static_cast<std::size_t>(s.peer)]));
  }
  RC_ASSERT(h->peers[0].take_from(h->peers[1]).ok());
  RC_ASSERT(h->peers[0].take_from(h->peers[2]).ok());
  return h;
}

// Moves one Persistent calculator on peer 0 through 2 to 11 random versions: each batch reads
// as calc_document_diff's does under `form`, and the state the batches move shows the last
// version. With `arena`, the calculator knows depths and registers the children it brings in.
template <class Form>
void check_persistent_moves(History& h, Form form, bool arena) {
  DiffPeer& p = h.peers[0];
  auto moves = *rc::gen::container<std::vector<std::size_t>>(
      *rc::gen::inRange(2, 12), uniform_in_range<std::size_t>(0, h.versions.size()));
  DiffCalculator kept(RetainMode::Persistent);
  const Version* at = &h.versions[moves[0]];
  auto state = state_at(p, at->vv, at->f);
  RC_ASSERT(state.ok());
  for (std::size_t i = 1; i < moves.size(); ++i) {
    const Version& to = h.versions[moves[i]];
    std::lock_guard lock(p.doc->state_lock());
    const OpLog& log = p.doc->oplog_locked();
    auto reference = calc_document_diff(log, at->vv, at->f, to.vv, to.f);
    auto calculated = kept.calculate(log, at->vv, at->f, to.vv, to.f, nullptr, arena ? &p.doc->arena() : nullptr);
    RC_ASSERT(reference.ok());
    RC_ASSERT(calculated.ok());
    RC_LOG() << debug_string(at->vv) << " -> " << debug_string(to.vv) << "\n"
             << form(*reference) << "vs\n" << form(calculated->batch);
    RC_ASSERT(form(*reference) == form(calculated->batch));
    RC_ASSERT(state->apply_diff(std::move(calculated->batch)).ok());
    at = &to;
  }
  auto expected = state_at(p, at->vv, at->f);
  RC_ASSERT(expected.ok());
  RC_ASSERT(*state->get_root_deep_value() == *expected->get_root_deep_value());
}

}  // namespace kelm::test
