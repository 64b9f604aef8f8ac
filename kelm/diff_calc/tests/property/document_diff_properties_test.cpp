// Random histories of three peers that edit and exchange changes: every peer's state equals a
// state built afresh from its version, and diffs between two versions move a state there and
// back.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "there_and_back.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm::document_diff_properties_test {
namespace {

using test::DiffPeer;
using test::Version;
using test::version_of;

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


RC_GTEST_PROP(DocumentDiffProperties, StatesAgreeWithTheirVersionsAndDiffsGoThereAndBack, ()) {
  auto steps = *rc::gen::container<std::vector<Step>>(
      *rc::gen::inRange(1, 40), rc::gen::build<Step>(rc::gen::set(&Step::peer, uniform_in_range(0, 3)),
                                                     rc::gen::set(&Step::action, uniform_in_range(0, 7)),
                                                     rc::gen::set(&Step::a, uniform_in_range(0, 100)),
                                                     rc::gen::set(&Step::b, uniform_in_range(0, 100))));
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
  test::check_there_and_back(peers, [](DocumentState&, DocumentState&) { return true; });
}

}  // namespace
}  // namespace kelm::document_diff_properties_test
