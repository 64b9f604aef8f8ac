// Simulated peers: random local changes, random exchanges, and replicas that receive the
// history in different orders must end equal; abandoned imports must change nothing.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "kelm/oplog/dag/causal_iter.hpp"
#include "kelm/oplog/change_store/imported_blocks.hpp"
#include "kelm/oplog/import_checks.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/container_direct_state.hpp"

namespace kelm::oplog_properties_test {
namespace {

// The second argument is the container's position in container_table below. Both must change
// together, or encoded ops would name the wrong container.
const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 0);
const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::list(), 1);
const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 2);
const ContainerIdx kTree = ContainerIdx::from_parts(ContainerType::tree(), 3);
const ContainerIdx kCounter = ContainerIdx::from_parts(ContainerType::counter(), 5);

// A tree node is created by the op that carries its own ID.
Op random_op(std::mt19937& rng, PeerID peer, Counter counter) {
  // Positions and deletion targets are drawn without regard to any state: an insert may land at 4
  // in an empty list, and a delete may name an id that does not exist. That suits tests that store
  // and exchange ops, but such ops must not be applied to container state; random_valid_op serves
  // that.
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
      // The text is ASCII, so its byte size is also its length in scalars, which the insert op
      // carries.
      std::string text(1 + rng() % 40, char('a' + rng() % 26));
      return Op{counter, kText, ListInsertText{TextSlice::from_text(text), std::uint32_t(text.size()), 0}};
    }
    case 3:
      return Op{counter, kList, ListDelete{{ID{rng() % 3, Counter(rng() % 10)}, 0, std::int32_t(1 + rng() % 3)}}};
    case 4:
      return Op{counter, kTree, TreeOp{std::make_shared<TreeOpData>(TreeOpData{TreeOpKind::Create, TreeID{peer, counter}, std::nullopt, {0x80}})}};
    default:
      return Op{counter, kCounter, CounterOp{double(rng() % 10)}};
  }
}

struct Peer {
  PeerID id;
  OpLog log;
};

// Appends one change of one to three drawn ops on top of all the peer has seen. Its first counter
// is the peer's own end in the version vector, or 0 for its first change, and its deps are the
// current frontiers, so the change is ready at once.
void local_change(Peer& peer, std::mt19937& rng, std::int64_t now) {
  Change c;
  c.id = ID{peer.id, peer.log.vv().get_or_zero(peer.id)};
  c.deps = peer.log.frontiers();
  c.timestamp = now;
  Counter counter = c.id.counter;
  for (std::uint32_t i = 0, n = 1 + rng() % 3; i < n; ++i) {
    // The new op may merge into the last one, so the next counter is read from the end of whatever
    // op is now last. After a three-value insert at counter 5 it is 8.
    push_op_merging(c.ops, random_op(rng, peer.id, counter));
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
// Cuts changes into single atoms so that two logs compare equal however their changes were split
// or merged: one change of five atoms and two changes of two and three give the same five tuples.
// A one-atom slice has a single op, hence ops[0].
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
    // Cuts the change into adjacent pieces that cover it without gaps. With len 10, steps of 4 and
    // then 9 give 0..4 and 4..10, the second clamped to len. A change without atoms skips the
    // loop, so the modulo by len never sees zero.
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
  // Batches take one to eight pieces, and the last is clamped to what is left. With 10 pieces and
  // draws of 8 and 5, the second batch holds pieces 8 and 9, and i ends at 13, which stops the
  // loop.
  for (std::size_t i = 0; i < pieces.size();) {
    std::size_t n = 1 + rng() % 8;
    blobs.emplace_back(pieces.begin() + i, pieces.begin() + std::min(pieces.size(), i + n));
    i += n;
  }
  return blobs;
}

// Four peers editing and exchanging at random; every change any of them made.
std::vector<Change> simulated_history(std::mt19937& rng, int steps) {
  std::vector<Peer> peers;
  for (PeerID id = 1; id <= 4; ++id) peers.push_back(Peer{id, OpLog()});
  for (int step = 0; step < steps; ++step) {
    Peer& p = peers[rng() % peers.size()];
    // About one step in five is an exchange that imports the other peer's whole log, so most of
    // what arrives may be known already. Drawing the same peer twice makes the step do nothing.
    if (rng() % 5 == 0) {
      Peer& from = peers[rng() % peers.size()];
      if (&from != &p) EXPECT_TRUE(p.log.import_changes(all_changes(from.log)));
    } else {
      local_change(p, rng, step);
    }
  }
  // The four logs are simply joined, so a change that was exchanged occurs several times. Whoever
  // imports the result must accept duplicates.
  std::vector<Change> history;
  for (Peer& p : peers) {
    auto c = all_changes(p.log);
    history.insert(history.end(), c.begin(), c.end());
  }
  return history;
}

// The fixed seed makes a failing run repeatable. The reference gets the history in one import; the
// replicas get it in pieces.
TEST(OpLogConvergence, ReplicasReceivingAnyOrderAgree) {
  std::mt19937 rng(20261215);
  // Every replica receives every peer's history, split and shuffled differently.
  std::vector<Change> history = simulated_history(rng, 3000);
  OpLog reference;
  ASSERT_TRUE(reference.import_changes(history));
  EXPECT_TRUE(reference.pending().empty());
  // Walking the whole history in causal order yields every op once, after its dependencies.
  TargetSpans spans;
  // Ends in the version vector are exclusive, so 0..end covers all of a peer's ops.
  for (const auto& [peer, end] : reference.vv()) spans[peer] = CounterSpan{0, end};
  auto walk = CausalIter::create(reference.dag(), {}, spans);
  ASSERT_TRUE(walk);
  VersionVector seen;
  while (auto item = walk->next()) {
    // An item covers a part of a node, given as offsets from the node's first counter. For a node
    // at 10 and an item 2..5 the ops are 12..14: seen must stand at exactly 12, which rules out
    // gaps and repeats, and moves to 15 afterwards.
    Counter first = item->node->cnt + item->start;
    ASSERT_EQ(seen.get_or_zero(item->node->peer), first);
    // The node's deps belong to its first atom. A part that starts further in depends on the atom
    // before it, which the check above has covered.
    if (item->start == 0) {
      for (ID dep : item->node->deps.ids()) ASSERT_TRUE(seen.includes_id(dep));
    }
    seen.insert(item->node->peer, item->node->cnt + item->end);
  }
  // The checks in the loop cannot notice a walk that stops early; this one does.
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
    // Equal versions show merely that the same ids arrived; the atoms also compare lamports, deps
    // and contents.
    EXPECT_EQ(atoms(log), atoms(reference));
  }
}

// The containers behind the ContainerIdx constants above, so their ops can be encoded.
SimpleContainerTable container_table() {
  // Registration order decides the indexes, so new containers belong at the end.
  SimpleContainerTable table;
  table.register_container(ContainerID::root("m", ContainerType::map()));
  table.register_container(ContainerID::normal(ID{9, 0}, ContainerType::list()));
  table.register_container(ContainerID::root("t", ContainerType::text()));
  table.register_container(ContainerID::root("tree", ContainerType::tree()));
  // No op here uses this container; it holds index 4 so that the counter gets index 5.
  table.register_container(ContainerID::root("moves", ContainerType::movable_list()));
  table.register_container(ContainerID::root("n", ContainerType::counter()));
  return table;
}

// Repeats the convergence check through the encoded form: spans are exported as block bytes,
// decoded against each replica and imported. One table serves both directions, so an index names
// the same container on either end.
TEST(OpLogConvergence, ReplicasReceivingBlobsSplitDifferentlyAgree) {
  std::mt19937 rng(20261216);
  OpLog reference;
  ASSERT_TRUE(reference.import_changes(simulated_history(rng, 1500)));
  SimpleContainerTable table = container_table();
  for (int replica = 0; replica < 4; ++replica) {
    // Update blobs over spans cut at random places, arriving in random order.
    std::vector<Bytes> bodies;
    // Taking the peers in sorted order keeps the random draws, and so the cuts, the same from run
    // to run.
    for (const auto& [peer, end] : reference.vv().sorted_entries()) {
      for (Counter at = 0; at < end;) {
        // Each cut is one to end atoms long and clamped to the peer's end, so the spans meet
        // without gap or overlap.
        Counter to = std::min<Counter>(end, at + 1 + Counter(rng() % std::uint32_t(end)));
        auto body = reference.store().export_blocks({IdSpan(peer, at, to)}, table);
        ASSERT_TRUE(body.ok()) << body.error().to_string();
        bodies.push_back(std::move(*body));
        at = to;
      }
    }
    std::shuffle(bodies.begin(), bodies.end(), rng);
    OpLog log;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      Bytes body = bodies[i];
      // Joins the next body to this one, as block runs may follow each other in one blob. The ++i
      // also keeps that body from being imported a second time, and the bound check keeps the last
      // body from reaching past the end.
      if (i + 1 < bodies.size() && rng() % 3 == 0) append(body, bodies[++i]);  // one blob, two runs
      // Decoding is given the replica's current store and version, so each blob has to be imported
      // before the next is decoded.
      auto changes = decode_updates(body, table, &log.store(), log.vv());
      ASSERT_TRUE(changes.ok()) << changes.error().to_string();
      auto r = log.import_changes(std::move(*changes));
      ASSERT_TRUE(r) << r.error().to_string();
    }
    EXPECT_EQ(log.vv(), reference.vv());
    EXPECT_EQ(log.frontiers(), reference.frontiers());
    EXPECT_TRUE(log.pending().empty());
    EXPECT_EQ(atoms(log), atoms(reference));
  }
  // The stored table of a replica carries the same history to a fresh one.
  ChangeStore stored = reference.store();
  // The flush has to come before the table is read, since it is what writes the blocks, version
  // and frontiers into it.
  ASSERT_TRUE(stored.flush_to_kv(reference.vv(), reference.frontiers(), table).ok());
  Bytes section;
  Bytes kv = stored.kv().with([](MemKvStore& s) { return s.clone_store(); }).export_bytes().value();
  // decode_oplog expects the table behind its length as a little-endian u32; a table of 300 bytes
  // starts with 2C 01 00 00.
  write_u32_le(section, static_cast<std::uint32_t>(kv.size()));
  append(section, kv);
  OpLog from_snapshot;
  auto changes = decode_oplog(section, from_snapshot.store(), table);
  ASSERT_TRUE(changes.ok()) << changes.error().to_string();
  ASSERT_TRUE(from_snapshot.import_changes(std::move(*changes)));
  EXPECT_EQ(from_snapshot.vv(), reference.vv());
  EXPECT_EQ(atoms(from_snapshot), atoms(reference));
}

// All randomness comes from the seed, so the seed of a failing case reproduces it in full.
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
  // Importing a random half of the changes leaves gaps, so the target starts the scope with
  // changes that still wait for their dependencies.
  auto known = all_changes(a.log);
  std::shuffle(known.begin(), known.end(), rng);
  known.resize(known.size() / 2);  // some ready, some pending
  RC_ASSERT(target.import_changes(known));
  std::string before = target.dump();
  // Together the two logs hold everything the target lacks, plus what it already knows. Waiting
  // changes thus become ready inside the scope, and abandoning it must set them back to waiting
  // too.
  std::vector<Change> more = all_changes(b.log);
  auto extra = all_changes(a.log);
  more.insert(more.end(), extra.begin(), extra.end());
  auto blobs = random_blobs(more, rng);
  // The scope has to open after the dump is taken and before the first import, because abandoning
  // it returns to the state at this call.
  target.begin_scope();
  for (auto& blob : blobs) RC_ASSERT(target.import_changes(std::move(blob)));
  target.abandon_scope();
  RC_ASSERT(target.dump() == before);
}

// With one peer, each change depends on that peer's previous ops alone, so this isolates pieces
// that arrive ahead of their predecessors from any merging of branches.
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

// One op that is valid on the state as it is: positions and deletions within the containers.
Op random_valid_op(std::mt19937& rng, const test::ContainerDirectState& state, ID id) {
  // Text length is counted in scalars, the unit of the op's positions. A container absent from the
  // state counts as empty, and the count check keeps at() from throwing.
  auto len_of = [&](ContainerIdx idx) -> std::uint32_t {
    if (idx == kText) return static_cast<std::uint32_t>(state.texts.count(idx) ? state.texts.at(idx).len_unicode() : 0);
    return static_cast<std::uint32_t>(state.lists.count(idx) ? state.lists.at(idx).len() : 0);
  };
  switch (rng() % 5) {
    case 0:
      return Op{id.counter, kMap, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k" + std::to_string(rng() % 3)),
                                                                        KelmValue(std::int64_t(rng() % 100))})}};
    case 1: {
      std::uint32_t len = len_of(kList);
      std::vector<KelmValue> values(1 + rng() % 3, KelmValue(std::int64_t(id.counter)));
      // The modulo by len + 1 allows an insert at the very end and avoids a division by zero on an
      // empty list, where the position is 0.
      return Op{id.counter, kList, ListInsert{make_list_insert_slice(std::move(values)), std::uint32_t(rng() % (len + 1))}};
    }
    case 2: {
      std::uint32_t len = len_of(kText);
      // "é" is two bytes in UTF-8 but one scalar, so size() would give the wrong length for it.
      std::string text = rng() % 2 ? "é" : std::string(1 + rng() % 4, char('a' + rng() % 26));
      std::uint32_t scalars = text == "é" ? 1 : std::uint32_t(text.size());
      return Op{id.counter, kText, ListInsertText{TextSlice::from_text(text), scalars, std::uint32_t(rng() % (len + 1))}};
    }
    case 3: {
      // The span stays inside the container: with len 5 and pos 4, min(3, 1) leaves n at 1. An
      // empty container has nothing to delete, so the case breaks out to the counter op after the
      // switch.
      ContainerIdx target = rng() % 2 ? kList : kText;
      std::uint32_t len = len_of(target);
      if (len == 0) break;
      std::int32_t pos = std::int32_t(rng() % len);
      std::int32_t n = 1 + std::int32_t(rng() % std::min<std::uint32_t>(3, len - pos));
      return Op{id.counter, target, ListDelete{{ID{id.peer, 0}, pos, n}}};
    }
    default: break;
  }
  return Op{id.counter, kCounter, CounterOp{double(rng() % 10)}};
}

// Peers taking turns on one line of history: every import continues the replica's version, so
// the direct path always applies, and replicas fed in any order end with the source's values.
RC_GTEST_PROP(DirectImport, LinearHistoryInAnyOrderReachesTheSameState, (std::uint32_t seed)) {
  std::mt19937 rng(seed);
  OpLog source;
  test::ContainerDirectState source_state;
  for (int i = 0; i < 60; ++i) {
    PeerID peer = 1 + rng() % 3;
    Change c;
    c.id = ID{peer, source.vv().get_or_zero(peer)};
    c.deps = source.frontiers();
    // Timestamps are either close together or thousands apart, and may run backwards: step 10
    // gives 10 or 50000, and step 11 may follow with 11. This varies which neighbouring changes
    // can be merged in storage.
    c.timestamp = i * (rng() % 2 ? 1 : 5000);
    // The op is drawn against the state with all earlier ops applied; a state that lagged behind
    // could yield positions that are out of range.
    c.ops.push_back(random_valid_op(rng, source_state, c.id));
    // The frontiers are taken before the insert because the direct path needs the version the
    // state stands at, to tell which changes are new.
    Frontiers before = source.frontiers();
    source.insert_local_change(std::move(c));
    auto applied = try_apply_directly(source, source_state, before, false);
    RC_ASSERT(applied.ok() && *applied);
  }
  OpLog replica;
  test::ContainerDirectState state;
  for (auto& blob : random_blobs(all_changes(source), rng)) {
    Frontiers before = replica.frontiers();
    RC_ASSERT(replica.import_changes(std::move(blob)).ok());
    auto applied = try_apply_directly(replica, state, before, true);
    // Unlike for the source, *applied is not required: a blob of duplicates leaves the version
    // where it was. The next check demands that the state has kept up with the log in either case.
    RC_ASSERT(applied.ok());
    RC_ASSERT(state.frontiers() == replica.frontiers());
  }
  RC_ASSERT(state.frontiers() == source.frontiers());
  RC_ASSERT(state.text(kText) == source_state.text(kText));
  // The operator[] creates an empty container if the run drew no op for it, so two untouched
  // containers compare as equal.
  RC_ASSERT(state.lists[kList].collect_values() == source_state.lists[kList].collect_values());
  RC_ASSERT(state.maps[kMap].to_value() == source_state.maps[kMap].to_value());
  RC_ASSERT(state.counters[kCounter] == source_state.counters[kCounter]);
}

}  // namespace
}  // namespace kelm::oplog_properties_test
