// Random three-peer histories over every container kind (a map also losing keys), compared with
// calc_document_diff: a fresh Once calculator gives its batch exactly, between any two versions
// any peer was at; the document's Persistent calculator, moving back and forth with the
// calculators it keeps, gives it too (texts and lists in their normal form).
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "../diff_exact.hpp"
#include "random_edits.hpp"

namespace kelm {
namespace {

using test::DiffPeer;
using test::Version;

struct History {
  std::vector<DiffPeer> peers;
  std::vector<Version> versions{Version{}};
};

std::unique_ptr<History> random_history() {
  auto h = std::make_unique<History>();
  auto steps = *test::random_steps(40);
  for (PeerID id : {1, 2, 3}) h->peers.emplace_back(id);
  for (const test::Step& s : steps) {
    RC_ASSERT(test::run(h->peers, s).ok());
    // A key set and then taken away, now and then.
    if (s.action == test::kMapSet && s.b % 4 == 0) {
      DiffPeer& p = h->peers[static_cast<std::size_t>(s.peer)];
      RC_ASSERT(with_transaction(p.doc, [&](Transaction& t) {
                  return p.meta.remove(&t, std::string(1, char('k' + s.a % 3)));
                }).ok());
    }
    h->versions.push_back(test::version_of(h->peers[static_cast<std::size_t>(s.peer)]));
  }
  RC_ASSERT(h->peers[0].take_from(h->peers[1]).ok());
  RC_ASSERT(h->peers[0].take_from(h->peers[2]).ok());
  return h;
}

RC_GTEST_PROP(CalculatorTableProperties, OnceGivesTheReferenceBatchExactly, ()) {
  auto h = random_history();
  DiffPeer& p = h->peers[0];
  const std::size_t n = h->versions.size();
  for (int round = 0; round < 6; ++round) {
    const Version& from = h->versions[*rc::gen::inRange<std::size_t>(0, n)];
    const Version& to = h->versions[*rc::gen::inRange<std::size_t>(0, n)];
    std::lock_guard lock(p.doc->state_lock());
    const OpLog& log = p.doc->oplog_locked();
    auto reference = calc_document_diff(log, from.vv, from.f, to.vv, to.f);
    DiffCalculator once(RetainMode::Once);
    auto calculated = once.calculate(log, from.vv, from.f, to.vv, to.f, nullptr, &p.doc->arena());
    RC_ASSERT(reference.ok());
    RC_ASSERT(calculated.ok());
    RC_LOG() << debug_string(from.vv) << " -> " << debug_string(to.vv) << "\n"
             << test::exact(*reference) << "vs\n" << test::exact(calculated->batch);
    RC_ASSERT(test::exact(*reference) == test::exact(calculated->batch));
  }
}

RC_GTEST_PROP(CalculatorTableProperties, PersistentGivesTheReferenceBatchMoveAfterMove, ()) {
  auto h = random_history();
  DiffPeer& p = h->peers[0];
  auto moves = *rc::gen::container<std::vector<std::size_t>>(
      *rc::gen::inRange(2, 12), rc::gen::inRange<std::size_t>(0, h->versions.size()));
  DiffCalculator kept(RetainMode::Persistent);
  const Version* at = &h->versions[moves[0]];
  auto state = test::state_at(p, at->vv, at->f);
  RC_ASSERT(state.ok());
  for (std::size_t i = 1; i < moves.size(); ++i) {
    const Version& to = h->versions[moves[i]];
    std::lock_guard lock(p.doc->state_lock());
    const OpLog& log = p.doc->oplog_locked();
    auto reference = calc_document_diff(log, at->vv, at->f, to.vv, to.f);
    auto calculated = kept.calculate(log, at->vv, at->f, to.vv, to.f, nullptr, &p.doc->arena());
    RC_ASSERT(reference.ok());
    RC_ASSERT(calculated.ok());
    RC_LOG() << debug_string(at->vv) << " -> " << debug_string(to.vv) << "\n"
             << test::normal_else_exact(*reference) << "vs\n" << test::normal_else_exact(calculated->batch);
    RC_ASSERT(test::normal_else_exact(*reference) == test::normal_else_exact(calculated->batch));
    RC_ASSERT(state->apply_diff(std::move(calculated->batch)).ok());
    at = &to;
  }
  auto expected = test::state_at(p, at->vv, at->f);
  RC_ASSERT(expected.ok());
  RC_ASSERT(*state->get_root_deep_value() == *expected->get_root_deep_value());
}

}  // namespace
}  // namespace kelm
