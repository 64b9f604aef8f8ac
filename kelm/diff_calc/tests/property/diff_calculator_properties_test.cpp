// Random three-peer histories over every container kind: the document's checkout calculator,
// moving one state from version to version with the trackers it keeps, gives the batches that
// calc_document_diff gives for each move (texts and lists in their normal form), and the state
// it moves shows each version.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "../diff_compare.hpp"
#include "random_edits.hpp"

namespace kelm {
namespace {

using test::DiffPeer;
using test::Version;

RC_GTEST_PROP(DiffCalculatorProperties, KeptTrackersGiveTheBatchesOfAFreshCalculation, ()) {
  auto steps = *test::random_steps(40);
  std::vector<DiffPeer> peers;
  for (PeerID id : {1, 2, 3}) peers.emplace_back(id);
  // Every version some peer was at, to move between later.
  std::vector<Version> versions{Version{}};
  for (const test::Step& s : steps) {
    auto done = test::run(peers, s);
    RC_ASSERT(done.ok());
    versions.push_back(test::version_of(peers[static_cast<std::size_t>(s.peer)]));
  }
  RC_ASSERT(peers[0].take_from(peers[1]).ok());
  RC_ASSERT(peers[0].take_from(peers[2]).ok());
  DiffPeer& p = peers[0];
  auto moves = *rc::gen::container<std::vector<std::size_t>>(
      *rc::gen::inRange(2, 12), rc::gen::inRange<std::size_t>(0, versions.size()));
  DiffCalculator kept(RetainMode::Persistent);
  const Version* at = &versions[moves[0]];
  auto state = test::state_at(p, at->vv, at->f);
  RC_ASSERT(state.ok());
  for (std::size_t i = 1; i < moves.size(); ++i) {
    const Version& to = versions[moves[i]];
    std::lock_guard lock(p.doc->state_lock());
    const OpLog& log = p.doc->oplog_locked();
    auto fresh = calc_document_diff(log, at->vv, at->f, to.vv, to.f);
    auto calculated = kept.calculate(log, at->vv, at->f, to.vv, to.f);
    RC_ASSERT(fresh.ok());
    RC_ASSERT(calculated.ok());
    RC_LOG() << debug_string(at->vv) << " -> " << debug_string(to.vv) << "\n"
             << test::canonical(*fresh) << "vs\n" << test::canonical(calculated->batch);
    RC_ASSERT(test::canonical(*fresh) == test::canonical(calculated->batch));
    RC_ASSERT(state->apply_diff(std::move(calculated->batch)).ok());
    at = &to;
  }
  auto expected = test::state_at(p, at->vv, at->f);
  RC_ASSERT(expected.ok());
  RC_ASSERT(*state->get_root_deep_value() == *expected->get_root_deep_value());
}

}  // namespace
}  // namespace kelm
