// Random histories of three peers that edit and exchange changes: every peer's state equals a
// state built afresh from its version, and diffs between two versions move a state there and
// back.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "../diff_peers.hpp"

namespace kelm {
namespace {

using test::DiffPeer;

struct Step {
  int peer = 0;
  int action = 0;  // 0 text insert, 1 text delete, 2 map set, 3 list insert, 4 list delete, 5 counter, 6 sync
  int a = 0, b = 0;
};

void showValue(const Step& s, std::ostream& os) {
  os << "{peer " << s.peer << " action " << s.action << " a " << s.a << " b " << s.b << "}";
}

base::Result<void, KelmError> run(std::vector<DiffPeer>& peers, const Step& s) {
  DiffPeer& p = peers[static_cast<std::size_t>(s.peer)];
  if (s.action == 6) return p.take_from(peers[static_cast<std::size_t>((s.peer + 1 + s.a % 2) % 3)]);
  return with_transaction(p.doc, [&](Transaction& t) -> base::Result<void, KelmError> {
    switch (s.action) {
      case 0: {
        std::uint64_t len = p.text.len_unicode();
        return p.text.insert(&t, static_cast<std::uint64_t>(s.a) % (len + 1), std::string(1 + s.b % 3, char('a' + s.peer)));
      }
      case 1: {
        std::uint64_t len = p.text.len_unicode();
        if (len == 0) return {};
        std::uint64_t pos = static_cast<std::uint64_t>(s.a) % len;
        return p.text.delete_range(&t, pos, std::min<std::uint64_t>(1 + s.b % 3, len - pos));
      }
      case 2: return p.meta.insert(&t, std::string(1, char('k' + s.a % 3)), KelmValue(s.b));
      case 3: return p.cues.insert(&t, static_cast<std::uint64_t>(s.a) % (p.cues.len() + 1), KelmValue(s.b));
      case 4: {
        std::uint64_t len = p.cues.len();
        if (len == 0) return {};
        return p.cues.delete_range(&t, static_cast<std::uint64_t>(s.a) % len, 1);
      }
      default: return p.count.increment(&t, double(s.b % 7) - 3);
    }
  });
}

struct Version {
  VersionVector vv;
  Frontiers f;
};
Version version_of(DiffPeer& p) {
  std::lock_guard lock(p.doc->state_lock());
  return {p.doc->oplog_locked().vv(), p.doc->oplog_locked().frontiers()};
}

RC_GTEST_PROP(DocumentDiffProperties, StatesAgreeWithTheirVersionsAndDiffsGoThereAndBack, ()) {
  auto steps = *rc::gen::container<std::vector<Step>>(
      *rc::gen::inRange(1, 40), rc::gen::build<Step>(rc::gen::set(&Step::peer, rc::gen::inRange(0, 3)),
                                                     rc::gen::set(&Step::action, rc::gen::inRange(0, 7)),
                                                     rc::gen::set(&Step::a, rc::gen::inRange(0, 100)),
                                                     rc::gen::set(&Step::b, rc::gen::inRange(0, 100))));
  std::vector<DiffPeer> peers;
  for (PeerID id : {1, 2, 3}) peers.emplace_back(id);
  for (const Step& s : steps) {
    auto done = run(peers, s);
    RC_ASSERT(done.ok());
  }
  // Every peer's state, built by local edits and imports, is the state of its version.
  for (DiffPeer& p : peers) {
    Version v = version_of(p);
    auto fresh = test::state_at(p, v.vv, v.f);
    RC_ASSERT(fresh.ok());
    RC_ASSERT(*fresh->get_root_deep_value() == p.deep_value());
  }
  // On a log holding everything: A + diff(A -> B) is B, and + diff(B -> A) is A again.
  Version a = version_of(peers[1]), b = version_of(peers[2]);
  RC_ASSERT(peers[0].take_from(peers[1]).ok());
  RC_ASSERT(peers[0].take_from(peers[2]).ok());
  auto state = test::state_at(peers[0], a.vv, a.f);
  auto at_b = test::state_at(peers[0], b.vv, b.f);
  RC_ASSERT(state.ok() && at_b.ok());
  KelmValue value_a = *state->get_root_deep_value();
  std::lock_guard lock(peers[0].doc->state_lock());
  const OpLog& log = peers[0].doc->oplog_locked();
  auto forward = calc_document_diff(log, a.vv, a.f, b.vv, b.f);
  RC_ASSERT(forward.ok());
  RC_ASSERT(state->apply_diff(std::move(*forward)).ok());
  RC_LOG() << debug_string(*state->get_root_deep_value()) << "\n" << debug_string(*at_b->get_root_deep_value());
  RC_ASSERT(*state->get_root_deep_value() == *at_b->get_root_deep_value());
  auto back = calc_document_diff(log, b.vv, b.f, a.vv, a.f);
  RC_ASSERT(back.ok());
  RC_ASSERT(state->apply_diff(std::move(*back)).ok());
  RC_ASSERT(*state->get_root_deep_value() == value_a);
}

}  // namespace
}  // namespace kelm
