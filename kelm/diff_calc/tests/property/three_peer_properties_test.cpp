// Three peers move, replace and delete movable-list elements, build and rearrange a tree and mark
// their text, exchanging changes at random. Every peer's state equals a state built afresh from
// its version; a diff between two versions moves a state there and back; the events every peer
// receives (its commits' and its imports', whose diffs are in the Import or Linear mode the
// calculator chose) are checked after every step: applied to a shadow of its lists, map, counter
// and text they give what a state built afresh at its version holds; and once all have
// everything, they show the same values and the same marks.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <map>

#include "random_edits.hpp"
#include "styled_text.hpp"
#include "there_and_back.hpp"

namespace kelm::three_peer_properties_test {
namespace {

using test::DiffPeer;
using test::Step;
using test::Version;
using test::version_of;

using test::apply_list_delta;
using test::apply_text_delta;
using test::describe;
using test::styled_text;
using test::StyledChar;

// What the events of one peer say its containers hold (all but the tree), built up from
// nothing. The peers type ASCII only, so a byte is a Unicode position.
struct Shadow : test::RootShadow {
  bool past_the_end = false;  // a delta reached beyond what the shadow holds

  void apply(const ContainerID& id, const ExternalDiff& diff) {
    if (id == ContainerID::root("order", ContainerType::movable_list())) {
      past_the_end |= !apply_list_delta(order, std::get<ListDelta>(diff));
    } else if (id == ContainerID::root("cues", ContainerType::list())) {
      past_the_end |= !apply_list_delta(cues, std::get<ListDelta>(diff));
    } else if (id == ContainerID::root("meta", ContainerType::map())) {
      test::apply_map_delta(meta, std::get<ResolvedMapDelta>(diff));
    } else if (id == ContainerID::root("count", ContainerType::counter())) {
      count += std::get<CounterDiff>(diff).delta;
    } else if (id == ContainerID::root("text", ContainerType::text())) {
      past_the_end |= !apply_text_delta(text, std::get<TextDelta>(diff));
    }
  }
};

// What the shadow of a peer shows against a state: "" when they agree, else what differs.
std::string shadow_mismatch(const Shadow& shadow, DocumentState& state, const DiffPeer& p) {
  auto value_of = [&](ContainerIdx idx) {
    auto v = state.get_value(idx);
    return v ? *v : KelmValue::string("decode failure");
  };
  const KelmValue count = value_of(p.count.attached().idx);
  const std::pair<const char*, bool> checks[] = {
      {"order", KelmValue::list(shadow.order) == value_of(p.order.attached().idx)},
      {"cues", KelmValue::list(shadow.cues) == value_of(p.cues.attached().idx)},
      {"meta", KelmValue::map(shadow.meta) == value_of(p.meta.attached().idx)},
      {"count", count.is_double() && count.as_double() == shadow.count},
      {"text", describe(shadow.text) == styled_text(state, p.text.attached().idx)},
  };
  std::string out = shadow.past_the_end ? "a delta past the end " : "";
  for (const auto& [name, same] : checks) {
    if (!same) out += std::string(name) + " ";
  }
  return out;
}

RC_GTEST_PROP(ThreePeerProperties, MovableListsTreesAndMarksConvergeAndTheirDiffsGoThereAndBack, ()) {
  auto steps = *test::random_steps(50);
  std::vector<DiffPeer> peers;
  for (PeerID id : {1, 2, 3}) peers.emplace_back(id);
  for (DiffPeer& p : peers) {
    p.as_import = true;
    std::lock_guard lock(p.doc->state_lock());
    p.doc->doc_state_locked().set_recording(true);
  }
  std::vector<Shadow> shadows(3);
  // Commits deliver their events to subscribers; imports leave theirs in the state.
  for (std::size_t i = 0; i < peers.size(); ++i) {
    peers[i].doc->subscribe_events([&shadows, i](const DocEvent& e) {
      for (const ContainerDiffEvent& d : e.diffs) shadows[i].apply(d.id, d.diff);
    });
  }
  auto follow_events = [&](std::size_t i) {
    std::vector<DocEvent> imported;
    {
      std::lock_guard lock(peers[i].doc->state_lock());
      imported = peers[i].doc->doc_state_locked().take_events();
    }
    for (const DocEvent& e : imported) {
      for (const ContainerDiffEvent& d : e.diffs) shadows[i].apply(d.id, d.diff);
    }
  };
  // After every step the events the peer received, in the modes its imports were calculated in,
  // have brought its shadow to what a state built afresh at its version holds.
  for (const Step& s : steps) {
    auto done = test::run(peers, s);
    RC_LOG() << (done ? "ok" : done.error().to_string()) << "\n";
    RC_ASSERT(done.ok());
    const auto i = static_cast<std::size_t>(s.peer);
    follow_events(i);
    Version v = version_of(peers[i]);
    auto reference = test::state_at(peers[i], v.vv, v.f);
    RC_ASSERT(reference.ok());
    const std::string mismatch = shadow_mismatch(shadows[i], *reference, peers[i]);
    RC_LOG() << "peer " << i << " shadow differs in: " << mismatch << "\n";
    RC_ASSERT(mismatch.empty());
  }
  for (const DiffPeer& p : peers) {
    for (DiffApplyMode mode : p.modes) RC_TAG(int(mode));
  }
  const ContainerIdx text_idx = peers[0].text.attached().idx;
  for (std::size_t i = 0; i < peers.size(); ++i) {
    DiffPeer& p = peers[i];
    Version v = version_of(p);
    auto fresh = test::state_at(p, v.vv, v.f);
    RC_ASSERT(fresh.ok());
    KelmValue value = p.deep_value();
    RC_ASSERT(*fresh->get_root_deep_value() == value);
    std::lock_guard lock(p.doc->state_lock());
    RC_ASSERT(styled_text(*fresh, text_idx) == styled_text(p.doc->doc_state_locked(), text_idx));
    const KelmMap& roots = value.as_map();
    auto order = roots.find("order");
    RC_LOG() << "peer " << i << ": " << debug_string(value) << " shadow " << debug_string(KelmValue::list(shadows[i].order))
             << " " << describe(shadows[i].text) << "\n";
    RC_ASSERT(KelmValue::list(shadows[i].order) == (order == roots.end() ? KelmValue::list({}) : order->second));
    RC_ASSERT(describe(shadows[i].text) == styled_text(p.doc->doc_state_locked(), text_idx));
  }
  test::check_there_and_back(peers, [&](DocumentState& x, DocumentState& y) {
    return styled_text(x, text_idx) == styled_text(y, text_idx);
  });
  // Everyone takes everything: equal values and equal marks.
  RC_ASSERT(peers[1].take_from(peers[0]).ok());
  RC_ASSERT(peers[2].take_from(peers[0]).ok());
  for (DiffPeer& p : peers) RC_ASSERT(p.deep_value() == peers[0].deep_value());
  std::vector<std::string> marks;
  for (DiffPeer& p : peers) {
    std::lock_guard lock(p.doc->state_lock());
    marks.push_back(styled_text(p.doc->doc_state_locked(), text_idx));
  }
  RC_ASSERT(marks[0] == marks[1]);
  RC_ASSERT(marks[0] == marks[2]);
}

}  // namespace
}  // namespace kelm::three_peer_properties_test
