// Three or four peers edit every container kind, send each other their updates and, at random
// points, reload from their own snapshot, whole or trimmed at a version every peer shares. A
// reloaded replica builds its causal graph block by block as the next imports, edits and
// checkouts reach it. Whatever they did, the replicas agree in every view: each replica's value
// after each reload and once all have everything, a snapshot copy of each, and a checkout of each
// to a version they all shared, and back to the latest.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/testing/uniform_draws.hpp"
#include "kelm/doc/tests/random_edits.hpp"

using base::testing::uniform_in_range;

namespace kelm::reload_properties_test {
namespace {

using testing::pick;
using testing::Rng;
using testing::sync_from;

enum class Action { Edit, Send, Chatter, SyncAll, ReloadWhole, ReloadTrimmed, CheckoutAndBack };

struct Step {
  Action action = Action::Edit;
  std::uint32_t peer = 0;
  std::uint32_t other = 0;
  std::uint32_t seed = 0;
};

void showValue(const Step& s, std::ostream& os) {
  os << "{action " << int(s.action) << " peer " << s.peer << " other " << s.other << " seed " << s.seed << "}";
}

// A version every peer held at once, and the value they all showed there.
struct Shared {
  Frontiers version;
  KelmValue value;
};

// The deep value without the empty roots: a root only asked for by name shows in the replica
// that asked, and nowhere else.
KelmValue value_of(const KelmDoc& doc) {
  auto value = doc.get_deep_value();
  RC_ASSERT(value.ok());
  KelmMap roots;
  for (const auto& [name, v] : value->as_map()) {
    const bool empty = (v.is_string() && v.as_string().empty()) || (v.is_list() && v.as_list().empty()) ||
                       (v.is_map() && v.as_map().empty());
    if (!empty) roots.emplace(name, v);
  }
  return KelmValue::map(std::move(roots));
}

std::unique_ptr<KelmDoc> load(PeerID peer, const base::Result<Bytes, KelmEncodeError>& blob) {
  RC_ASSERT(blob.ok());
  auto doc = std::make_unique<KelmDoc>(peer);
  auto status = doc->import(*blob);
  RC_LOG() << (status ? "loaded" : status.error().to_string()) << "\n";
  RC_ASSERT(status.ok());
  return doc;
}

base::Result<void, KelmError> type(KelmDoc& doc, Rng& rng) {
  return doc.edit([&](Transaction& t) {
    TextHandler text = doc.get_text("text");
    return text.insert(&t, pick(rng, text.len_unicode() + 1), std::string(1 + pick(rng, 3), char('a' + pick(rng, 26))));
  });
}

// The document at a shared version shows what every peer showed there, and its own value again
// back at the latest.
void checkout_and_back(KelmDoc& doc, const Shared& at) {
  const KelmValue latest = value_of(doc);
  RC_ASSERT(doc.checkout(at.version).ok());
  RC_ASSERT(value_of(doc) == at.value);
  RC_ASSERT(doc.checkout_to_latest().ok());
  RC_ASSERT(value_of(doc) == latest);
}

RC_GTEST_PROP(ReloadProperties, PeersReloadingFromTheirOwnSnapshotsAgreeInEveryView, ()) {
  const auto peer_count = *rc::gen::inRange<std::uint32_t>(3, 5);
  const auto steps = *rc::gen::container<std::vector<Step>>(
      *rc::gen::inRange<std::size_t>(1, 16),
      rc::gen::build<Step>(rc::gen::set(&Step::action, rc::gen::weightedElement<Action>({{4, Action::Edit},
                                                                                         {6, Action::Send},
                                                                                         {3, Action::Chatter},
                                                                                         {1, Action::SyncAll},
                                                                                         {3, Action::ReloadWhole},
                                                                                         {1, Action::ReloadTrimmed},
                                                                                         {1, Action::CheckoutAndBack}})),
                           rc::gen::set(&Step::peer, uniform_in_range<std::uint32_t>(0, peer_count)),
                           rc::gen::set(&Step::other, uniform_in_range<std::uint32_t>(0, peer_count)),
                           rc::gen::set(&Step::seed, rc::gen::arbitrary<std::uint32_t>())));
  std::vector<std::unique_ptr<KelmDoc>> peers;
  for (PeerID p = 1; p <= peer_count; ++p) peers.push_back(std::make_unique<KelmDoc>(p));
  // The versions all peers shared; a trimmed history starts at one of them, so the later ones
  // stand in every replica's kept history.
  std::vector<Shared> shared;
  std::size_t first_kept = 0;
  auto sync_all = [&] {
    for (auto& p : peers) RC_ASSERT(sync_from(*peers[0], *p).ok());
    for (auto& p : peers) RC_ASSERT(sync_from(*p, *peers[0]).ok());
    const KelmValue value = value_of(*peers[0]);
    for (auto& p : peers) RC_ASSERT(value_of(*p) == value);
    shared.push_back(Shared{peers[0]->oplog_frontiers(), value});
  };
  for (auto& p : peers) {
    Rng rng(p->peer());
    RC_ASSERT(testing::random_edit(*p, rng).ok());
  }
  sync_all();
  for (const Step& s : steps) {
    Rng rng(s.seed);
    KelmDoc& doc = *peers[s.peer];
    switch (s.action) {
      case Action::Edit:
        for (std::uint64_t n = 1 + pick(rng, 3); n > 0; --n) RC_ASSERT(testing::random_edit(doc, rng).ok());
        break;
      case Action::Send:
        if (s.other != s.peer) RC_ASSERT(sync_from(doc, *peers[s.other]).ok());
        break;
      case Action::Chatter:
        // Short edits going back and forth: long chains of merges, where a walk back from one
        // peer's change reaches far before it meets another peer's ops.
        for (std::uint64_t n = 8 + pick(rng, 8); n > 0; --n) {
          KelmDoc& from = *peers[pick(rng, peers.size())];
          RC_ASSERT(type(from, rng).ok());
          RC_ASSERT(sync_from(*peers[pick(rng, peers.size())], from).ok());
        }
        break;
      case Action::SyncAll: sync_all(); break;
      case Action::ReloadWhole:
      case Action::ReloadTrimmed: {
        const KelmValue before = value_of(doc);
        const PeerID id = doc.peer();
        if (s.action == Action::ReloadWhole) {
          peers[s.peer] = load(id, doc.export_blob(ExportSnapshot{}));
        } else {
          first_kept += pick(rng, shared.size() - first_kept);
          peers[s.peer] = load(id, doc.export_blob(ExportShallowSnapshot{shared[first_kept].version}));
        }
        RC_ASSERT(value_of(*peers[s.peer]) == before);
        break;
      }
      default: checkout_and_back(doc, shared[first_kept + pick(rng, shared.size() - first_kept)]); break;
    }
  }
  const Shared older = shared[first_kept + *uniform_in_range<std::size_t>(0, shared.size() - first_kept)];
  sync_all();
  const KelmValue latest = shared.back().value;
  for (auto& p : peers) {
    std::unique_ptr<KelmDoc> copy = load(p->peer() + 100, p->export_blob(ExportSnapshot{}));
    RC_ASSERT(value_of(*copy) == latest);
    checkout_and_back(*copy, older);
    checkout_and_back(*p, older);
  }
}

}  // namespace
}  // namespace kelm::reload_properties_test
