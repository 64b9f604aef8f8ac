// Simulated peers: random local changes, random exchanges, and replicas that receive the
// history in different orders must end equal; abandoned imports must change nothing.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "kelm/oplog/dag/causal_iter.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {
namespace {

const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 0);
const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::list(), 1);
const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 2);
const ContainerIdx kTree = ContainerIdx::from_parts(ContainerType::tree(), 3);
const ContainerIdx kCounter = ContainerIdx::from_parts(ContainerType::counter(), 5);

Op random_op(std::mt19937& rng, Counter counter) {
  switch (rng() % 6) {
    case 0:
      return Op{counter, kMap, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k" + std::to_string(rng() % 4)),
                                                                     KelmValue(std::int64_t(rng() % 100))})}};
    case 1: {
      std::vector<KelmValue> values;
      for (std::uint32_t i = 0, n = 1 + rng() % 3; i < n; ++i) values.push_back(KelmValue(std::int64_t(rng() % 9)));
      return Op{counter, kList, ListInsert{make_list_insert_slice(std::move(values)), std::uint32_t(rng() % 5)}};
    }
    case 2: {
      std::string text(1 + rng() % 40, char('a' + rng() % 26));
      return Op{counter, kText, ListInsertText{TextSlice::from_text(text), std::uint32_t(text.size()), 0}};
    }
    case 3:
      return Op{counter, kList, ListDelete{{ID{rng() % 3, Counter(rng() % 10)}, 0, std::int32_t(1 + rng() % 3)}}};
    case 4:
      return Op{counter, kTree, TreeOp{std::make_shared<TreeOpData>(TreeOpData{TreeOpKind::Create, TreeID{1, counter}, std::nullopt, {0x80}})}};
    default:
      return Op{counter, kCounter, CounterOp{double(rng() % 10)}};
  }
}

struct Peer {
  PeerID id;
  OpLog log;
};

void local_change(Peer& peer, std::mt19937& rng, std::int64_t now) {
  Change c;
  c.id = ID{peer.id, peer.log.vv().get_or_zero(peer.id)};
  c.deps = peer.log.frontiers();
  c.timestamp = now;
  Counter counter = c.id.counter;
  for (std::uint32_t i = 0, n = 1 + rng() % 3; i < n; ++i) {
    push_op_merging(c.ops, random_op(rng, counter));
    counter = op_end(c.ops.back());
  }
  peer.log.insert_local_change(std::move(c));
}

std::vector<Change> all_changes(const OpLog& log) {
  std::vector<Change> out;
  log.store().for_each_change([&](const Change& c) { out.push_back(c); });
  return out;
}

// Every atom with its lamport, deps and content: equal histories give equal sets.
using Atom = std::tuple<PeerID, Counter, Lamport, std::string, std::string>;
std::set<Atom> atoms(const OpLog& log) {
  std::set<Atom> out;
  log.store().for_each_change([&](const Change& c) {
    for (std::uint32_t i = 0; i < atom_len(c); ++i) {
      Change one = change_slice(c, i, i + 1);
      out.emplace(c.id.peer, one.id.counter, one.lamport, debug_string(one.deps), debug_string(one.ops[0]));
    }
  });
  return out;
}

// Splits changes at random atom offsets into random batches ("blobs"), with duplicates.
std::vector<std::vector<Change>> random_blobs(std::vector<Change> changes, std::mt19937& rng) {
  std::vector<Change> pieces;
  for (const Change& c : changes) {
    std::uint32_t len = atom_len(c);
    std::uint32_t at = 0;
    while (at < len) {
      std::uint32_t step = 1 + rng() % len;
      std::uint32_t to = std::min(len, at + step);
      pieces.push_back(change_slice(c, at, to));
      at = to;
    }
    if (rng() % 4 == 0) pieces.push_back(c);  // a duplicate
  }
  std::shuffle(pieces.begin(), pieces.end(), rng);
  std::vector<std::vector<Change>> blobs;
  for (std::size_t i = 0; i < pieces.size();) {
    std::size_t n = 1 + rng() % 8;
    blobs.emplace_back(pieces.begin() + i, pieces.begin() + std::min(pieces.size(), i + n));
    i += n;
  }
  return blobs;
}

TEST(OpLogConvergence, ReplicasReceivingAnyOrderAgree) {
  std::mt19937 rng(20261215);
  std::vector<Peer> peers;
  for (PeerID id = 1; id <= 4; ++id) peers.push_back(Peer{id, OpLog()});
  for (int step = 0; step < 3000; ++step) {
    Peer& p = peers[rng() % peers.size()];
    if (rng() % 5 == 0) {
      Peer& from = peers[rng() % peers.size()];
      if (&from != &p) ASSERT_TRUE(p.log.import_changes(all_changes(from.log)));
    } else {
      local_change(p, rng, step);
    }
  }
  // Every replica receives every peer's history, split and shuffled differently.
  std::vector<Change> history;
  for (Peer& p : peers) {
    auto c = all_changes(p.log);
    history.insert(history.end(), c.begin(), c.end());
  }
  OpLog reference;
  ASSERT_TRUE(reference.import_changes(history));
  EXPECT_TRUE(reference.pending().empty());
  // Walking the whole history in causal order yields every op once, after its dependencies.
  TargetSpans spans;
  for (const auto& [peer, end] : reference.vv()) spans[peer] = CounterSpan{0, end};
  auto walk = CausalIter::create(reference.dag(), {}, spans);
  ASSERT_TRUE(walk);
  VersionVector seen;
  while (auto item = walk->next()) {
    Counter first = item->node->cnt + item->start;
    ASSERT_EQ(seen.get_or_zero(item->node->peer), first);
    if (item->start == 0) {
      for (ID dep : item->node->deps.ids()) ASSERT_TRUE(seen.includes_id(dep));
    }
    seen.insert(item->node->peer, item->node->cnt + item->end);
  }
  EXPECT_EQ(seen, reference.vv());
  for (int replica = 0; replica < 4; ++replica) {
    OpLog log;
    for (auto& blob : random_blobs(history, rng)) {
      auto r = log.import_changes(std::move(blob));
      ASSERT_TRUE(r) << r.error().to_string();
    }
    EXPECT_EQ(log.vv(), reference.vv());
    EXPECT_EQ(log.frontiers(), reference.frontiers());
    EXPECT_TRUE(log.pending().empty());
    EXPECT_EQ(atoms(log), atoms(reference));
  }
}

RC_GTEST_PROP(OpLogRollback, AbandonedImportsChangeNothing, (std::uint32_t seed)) {
  std::mt19937 rng(seed);
  Peer a{1, OpLog()};
  Peer b{2, OpLog()};
  for (int i = 0; i < 60; ++i) {
    Peer& p = rng() % 2 ? a : b;
    if (rng() % 6 == 0) RC_ASSERT(p.log.import_changes(all_changes((&p == &a ? b : a).log)));
    else local_change(p, rng, i);
  }
  OpLog target;
  auto known = all_changes(a.log);
  std::shuffle(known.begin(), known.end(), rng);
  known.resize(known.size() / 2);  // some ready, some pending
  RC_ASSERT(target.import_changes(known));
  std::string before = target.dump();
  std::vector<Change> more = all_changes(b.log);
  auto extra = all_changes(a.log);
  more.insert(more.end(), extra.begin(), extra.end());
  auto blobs = random_blobs(more, rng);
  target.begin_scope();
  for (auto& blob : blobs) RC_ASSERT(target.import_changes(std::move(blob)));
  target.abandon_scope();
  RC_ASSERT(target.dump() == before);
}

RC_GTEST_PROP(OpLogImport, SinglePeerHistoryInAnyOrderEqualsTheOriginal, (std::uint32_t seed)) {
  std::mt19937 rng(seed);
  Peer p{5, OpLog()};
  for (int i = 0; i < 40; ++i) local_change(p, rng, i);
  OpLog copy;
  for (auto& blob : random_blobs(all_changes(p.log), rng)) RC_ASSERT(copy.import_changes(std::move(blob)));
  RC_ASSERT(copy.vv() == p.log.vv());
  RC_ASSERT(copy.frontiers() == p.log.frontiers());
  RC_ASSERT(atoms(copy) == atoms(p.log));
}

}  // namespace
}  // namespace kelm
