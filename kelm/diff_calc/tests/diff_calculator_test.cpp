#include "kelm/diff_calc/diff_calculator.hpp"

#include <gtest/gtest.h>

#include <map>

#include "diff_compare.hpp"
#include "diff_exact.hpp"
#include "kelm/json/value_json.hpp"

namespace kelm {
namespace diff_calculator_test {
namespace {

using test::DiffPeer;

base::Result<void, KelmError> change_on(DiffPeer& p, const std::function<base::Result<void, KelmError>(Transaction&)>& f) {
  return with_transaction(p.doc, f);
}

VersionVector version(std::initializer_list<std::pair<PeerID, Counter>> entries) {
  VersionVector vv;
  for (auto [peer, counter] : entries) vv.insert(peer, counter);
  return vv;
}

// A calculation on the peer's log between two versions given as version vectors.
base::Result<CalculatedDiff, KelmError> calculate_on(DiffPeer& p, DiffCalculator& calc, const VersionVector& from,
                                                  const VersionVector& to) {
  std::lock_guard lock(p.doc->state_lock());
  const OpLog& log = p.doc->oplog_locked();
  return calc.calculate(log, from, log.dag().vv_to_frontiers_lenient(from), to, log.dag().vv_to_frontiers_lenient(to));
}

DocumentDiff reference_diff(DiffPeer& p, const VersionVector& from, const VersionVector& to) {
  std::lock_guard lock(p.doc->state_lock());
  const OpLog& log = p.doc->oplog_locked();
  auto d = calc_document_diff(log, from, log.dag().vv_to_frontiers_lenient(from), to,
                              log.dag().vv_to_frontiers_lenient(to));
  EXPECT_TRUE(d.ok());
  return d ? std::move(*d) : DocumentDiff{};
}

// The diff of one container from a calculation with a fresh Once calculator, checked against
// a Persistent one and calc_document_diff.
DocumentDiff diff_on_every_path(DiffPeer& p, const VersionVector& from, const VersionVector& to) {
  DiffCalculator once(RetainMode::Once), kept(RetainMode::Persistent);
  auto a = calculate_on(p, once, from, to);
  auto b = calculate_on(p, kept, from, to);
  EXPECT_TRUE(a.ok() && b.ok());
  if (!a || !b) return {};
  EXPECT_EQ(test::canonical(a->batch), test::canonical(reference_diff(p, from, to)));
  EXPECT_EQ(test::canonical(b->batch), test::canonical(a->batch));
  return std::move(a->batch);
}

template <class D>
const D* container_diff(const DocumentDiff& batch, ContainerIdx idx) {
  for (const ContainerDiff& d : batch.diffs) {
    if (d.idx == idx) return std::get_if<D>(&d.diff);
  }
  return nullptr;
}

std::optional<DiffApplyMode> mode_of(const DocumentDiff& batch, ContainerIdx idx) {
  for (const ContainerDiff& d : batch.diffs) {
    if (d.idx == idx) return d.mode;
  }
  return std::nullopt;
}

TEST(DiffCalculator, EqualVersionsAnswerEmptyAndLinearAndLeaveOnceUnused) {
  DiffPeer a(1);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.text.insert(&t, 0, "GO"); }).ok());
  DiffCalculator once(RetainMode::Once);
  auto same = calculate_on(a, once, version({{1, 2}}), version({{1, 2}}));
  ASSERT_TRUE(same.ok());
  EXPECT_TRUE(same->batch.diffs.empty());
  EXPECT_EQ(same->mode, CalcMode::Linear);
  // A failed calculation does not use the calculator up either.
  EXPECT_FALSE(calculate_on(a, once, {}, version({{9, 3}})).ok());
  auto first = calculate_on(a, once, {}, version({{1, 2}}));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->batch.diffs.size(), 1u);
#ifndef __EMSCRIPTEN__
  EXPECT_DEATH((void)calculate_on(a, once, {}, version({{1, 1}})), "DiffCalculator with retain_mode Once can only be used once");
#endif
}

TEST(DiffCalculator, TheModeTellsHowTheTargetRelatesToTheSource) {
  DiffPeer a(1), b(2);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.text.insert(&t, 0, "ab"); }).ok());
  ASSERT_TRUE(b.take_from(a).ok());
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.text.insert(&t, 2, "c"); }).ok());
  ASSERT_TRUE(change_on(b, [&](Transaction& t) { return b.text.insert(&t, 0, "z"); }).ok());
  ASSERT_TRUE(a.take_from(b).ok());
  struct Case {
    const char* what;
    VersionVector from, to;
    CalcMode mode;
  };
  const Case cases[] = {
      {"forward along one chain", version({{1, 2}}), version({{1, 3}}), CalcMode::Linear},
      {"back along one chain", version({{1, 3}}), version({{1, 2}}), CalcMode::Checkout},
      {"to a concurrent version", version({{1, 3}}), version({{1, 2}, {2, 1}}), CalcMode::Import},
  };
  for (const Case& c : cases) {
    for (RetainMode retain : {RetainMode::Once, RetainMode::Persistent}) {
      DiffCalculator calc(retain);
      auto d = calculate_on(a, calc, c.from, c.to);
      ASSERT_TRUE(d.ok()) << c.what;
      EXPECT_EQ(to_string(d->mode), to_string(c.mode)) << c.what;
    }
  }
}

// Peer 1 edits a container of every kind beside peer 2, which only writes a map key after
// their shared one; the map's keys are set one per peer. Going to the union from peer 1's side
// starts at peer 1's version, and only the map differs: its diff alone is listed, with the key
// peer 2 wrote. Going from peer 2's side (which lacks peer 1's edits) lists them all.
TEST(DiffCalculator, AStartNarrowedToTheSourceListsOnlyWhatTheTargetChanged) {
  DiffPeer a(1), b(2);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.meta.insert(&t, "k", KelmValue(0)); }).ok());
  ASSERT_TRUE(b.take_from(a).ok());
  ASSERT_TRUE(change_on(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.order.push(&t, KelmValue(1)));
                WF_TRY_VOID(a.cues.insert(&t, 0, KelmValue(2)));
                WF_TRY_VOID(a.text.insert(&t, 0, "ab"));
                WF_TRY_VOID(a.count.increment(&t, 5));
                return a.meta.insert(&t, "a", KelmValue(1));
              }).ok());
  const VersionVector own = version({{1, 7}});
  ASSERT_TRUE(change_on(b, [&](Transaction& t) { return b.meta.insert(&t, "b", KelmValue(2)); }).ok());
  ASSERT_TRUE(a.take_from(b).ok());
  const VersionVector both = version({{1, 7}, {2, 1}});
  auto listed = [](const DocumentDiff& batch) {
    std::set<std::uint32_t> out;
    for (const ContainerDiff& d : batch.diffs) out.insert(d.idx.to_u32());
    return out;
  };
  for (RetainMode retain : {RetainMode::Once, RetainMode::Persistent}) {
    DiffCalculator calc(retain);
    auto d = calculate_on(a, calc, own, both);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(listed(d->batch), std::set<std::uint32_t>{a.meta.attached().idx.to_u32()});
    const MapDelta* m = container_diff<MapDelta>(d->batch, a.meta.attached().idx);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->size(), 1u);
    EXPECT_TRUE(m->count("b"));
  }
  EXPECT_EQ(listed(reference_diff(a, own, both)), std::set<std::uint32_t>{a.meta.attached().idx.to_u32()});
  DiffCalculator back(RetainMode::Once);
  auto d = calculate_on(a, back, version({{1, 1}, {2, 1}}), both);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(listed(d->batch).size(), 5u) << "the text, the map, the list, the counter and the movable list";
}

// Increments +5 by peer 1 and -2 by peer 2, each its peer's first op, and +0.5 / -0.5 after.
TEST(DiffCalculator, CounterDiffsAddWhatTheTargetHoldsBeyondTheSource) {
  DiffPeer a(1), b(2);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.count.increment(&t, 5); }).ok());
  ASSERT_TRUE(change_on(b, [&](Transaction& t) { return b.count.increment(&t, -2); }).ok());
  ASSERT_TRUE(a.take_from(b).ok());
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.count.increment(&t, 0.5); }).ok());
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.count.increment(&t, -0.5); }).ok());
  struct Case {
    VersionVector from, to;
    std::optional<double> diff;  // none: the counter is not in the batch
  };
  const Case cases[] = {
      {{}, version({{1, 1}, {2, 1}}), 3.0},
      {version({{1, 1}, {2, 1}}), {}, -3.0},
      {version({{1, 1}}), version({{2, 1}}), -7.0},
      {version({{1, 1}, {2, 1}}), version({{1, 1}, {2, 1}}), std::nullopt},
      {version({{1, 1}, {2, 1}}), version({{1, 3}, {2, 1}}), std::nullopt},
  };
  const ContainerIdx counter = a.count.attached().idx;
  for (const Case& c : cases) {
    DocumentDiff batch = diff_on_every_path(a, c.from, c.to);
    const CounterDiff* d = container_diff<CounterDiff>(batch, counter);
    ASSERT_EQ(d != nullptr, c.diff.has_value()) << debug_string(c.from) << " -> " << debug_string(c.to);
    if (d) EXPECT_EQ(d->delta, *c.diff);
  }
}

// Two peers set one key at Lamport time 7 (after seven increments each); a third write deletes
// it later on peer 1.
TEST(DiffCalculator, MapDiffsCarryTheWinnerAtTheTarget) {
  DiffPeer a(1), b(2);
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.count.increment(&t, 1); }).ok());
    ASSERT_TRUE(change_on(b, [&](Transaction& t) { return b.count.increment(&t, 1); }).ok());
  }
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.meta.insert(&t, "cue", KelmValue::string("from 1")); }).ok());
  ASSERT_TRUE(change_on(b, [&](Transaction& t) { return b.meta.insert(&t, "cue", KelmValue::string("from 2")); }).ok());
  ASSERT_TRUE(a.take_from(b).ok());
  ASSERT_TRUE(b.take_from(a).ok());
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.meta.remove(&t, "cue"); }).ok());
  struct Case {
    const char* what;
    DiffPeer* peer;
    VersionVector from, to;
    std::optional<std::optional<MapValue>> entry;  // none: no entry for the key
  };
  const MapValue two{KelmValue::string("from 2"), 7, 2};
  const MapValue deleted{std::nullopt, 8, 1};
  const Case cases[] = {
      {"concurrent sets at one Lamport time, on peer 1", &a, {}, version({{1, 8}, {2, 8}}), two},
      {"concurrent sets at one Lamport time, on peer 2", &b, {}, version({{1, 8}, {2, 8}}), two},
      {"the winner of the source stays the winner", &a, version({{1, 7}, {2, 8}}), version({{1, 8}, {2, 8}}), std::nullopt},
      {"a later delete", &a, version({{1, 8}, {2, 8}}), version({{1, 9}, {2, 8}}), deleted},
      {"back to before the key was set", &a, version({{1, 8}, {2, 8}}), version({{1, 7}, {2, 7}}),
       std::optional<MapValue>()},
  };
  const ContainerIdx meta = a.meta.attached().idx;
  for (const Case& c : cases) {
    DocumentDiff batch = diff_on_every_path(*c.peer, c.from, c.to);
    const MapDelta* d = container_diff<MapDelta>(batch, meta);
    const bool has = d && d->count("cue");
    ASSERT_EQ(has, c.entry.has_value()) << c.what;
    if (has) EXPECT_EQ(d->at("cue"), *c.entry) << c.what;
  }
}

// Insert [a, b] at 0, then delete the element at position 1, in one change: one insert of [a]
// with the first op's id.
TEST(DiffCalculator, ListOpsOfOneChangeComposeIntoOneDelta) {
  DiffPeer a(1);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.cues.insert(&t, 0, KelmValue::string("a")));
                WF_TRY_VOID(a.cues.insert(&t, 1, KelmValue::string("b")));
                return a.cues.delete_range(&t, 1, 1);
              }).ok());
  DocumentDiff batch = diff_on_every_path(a, {}, version({{1, 3}}));
  const ListRawDiff* d = container_diff<ListRawDiff>(batch, a.cues.attached().idx);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(test::canonical(*d), "i0@1L0[String(KelmStringValue(\"a\")),] ");
}

// A version that holds a mark's start but not its end (the two are consecutive ops of one change):
// the Linear diff from there takes the start from the change store and puts the end after "b".
TEST(DiffCalculator, ALinearTextDiffFindsAMarksStartBeforeTheSource) {
  DiffPeer a(1);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.text.insert(&t, 0, "abc"));
                return a.text.mark(&t, 1, 2, "bold", KelmValue(true));
              }).ok());
  DiffCalculator once(RetainMode::Once);
  auto calculated = calculate_on(a, once, version({{1, 4}}), version({{1, 5}}));
  ASSERT_TRUE(calculated.ok());
  EXPECT_EQ(calculated->mode, CalcMode::Linear);
  const ChunkDelta* d = container_diff<ChunkDelta>(calculated->batch, a.text.attached().idx);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(test::exact(*d), "r3 e(bold@3/1=Bool(true)) ");
  diff_on_every_path(a, version({{1, 4}}), version({{1, 5}}));
}

// a types "abc" and deletes "b"; b, holding "abc", types "X" after it; a takes b's change. A
// calculation whose tracker replays from the walk's start knows a's earlier characters only as
// unknown content, so where `from` deleted what `to` shows, or an op was made beside `from`, the
// text's tracker is rebuilt from its first op.
TEST(DiffCalculator, TextTrackersThatCannotAnswerAreRebuiltFromTheFirstOp) {
  DiffPeer a(1), b(2);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.text.insert(&t, 0, "abc"); }).ok());
  ASSERT_TRUE(b.take_from(a).ok());
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.text.delete_range(&t, 1, 1); }).ok());
  ASSERT_TRUE(change_on(b, [&](Transaction& t) { return b.text.insert(&t, 3, "X"); }).ok());
  ASSERT_TRUE(a.take_from(b).ok());
  struct Case {
    const char* what;
    VersionVector from, to;
    const char* diff;
  };
  const Case cases[] = {
      {"from deleted what to shows", version({{1, 4}}), version({{1, 3}, {2, 1}}), "r1 i1@1L1'b' r1 i0@2L3'X' "},
      {"an op made beside from", version({{1, 4}}), version({{1, 4}, {2, 1}}), "r2 i0@2L3'X' "},
      {"and back: the inverse", version({{1, 4}, {2, 1}}), version({{1, 4}}), "r2 d1 "},
      {"back before the delete and the insert", version({{1, 4}, {2, 1}}), version({{1, 3}}), "r1 i1@1L1'b' r1 d1 "},
      {"forward along one chain", version({{1, 3}}), version({{1, 4}}), "r1 d1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiffCalculator once(RetainMode::Once);
    auto calculated = calculate_on(a, once, c.from, c.to);
    ASSERT_TRUE(calculated.ok());
    const ChunkDelta* d = container_diff<ChunkDelta>(calculated->batch, a.text.attached().idx);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(test::exact(*d), c.diff);
    EXPECT_EQ(test::exact(calculated->batch), test::exact(reference_diff(a, c.from, c.to)));
    diff_on_every_path(a, c.from, c.to);
  }
}

// a's tree node is in both versions, but b's "y" was made on the version before it: the walk
// starts below the node and replays it, yet the tree is the same at both ends and has no diff
// (its cache would take the node out and put it back).
TEST(DiffCalculator, AContainerTheVersionsShareUnchangedHasNoDiff) {
  DiffPeer a(1), b(2), c(3);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.text.insert(&t, 0, "x"); }).ok());
  ASSERT_TRUE(b.take_from(a).ok());
  ASSERT_TRUE(change_on(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.outline.create(&t, TreeParentId::root(), 0));
                return {};
              }).ok());
  ASSERT_TRUE(c.take_from(a).ok());
  ASSERT_TRUE(change_on(c, [&](Transaction& t) { return c.text.insert(&t, 1, "z"); }).ok());
  ASSERT_TRUE(change_on(b, [&](Transaction& t) { return b.text.insert(&t, 0, "y"); }).ok());
  ASSERT_TRUE(a.take_from(b).ok());
  ASSERT_TRUE(a.take_from(c).ok());
  DocumentDiff batch = diff_on_every_path(a, version({{1, 2}, {3, 1}}), version({{1, 2}, {2, 1}}));
  EXPECT_EQ(container_diff<TreeDelta>(batch, a.outline.attached().idx), nullptr) << test::exact(batch);
  EXPECT_NE(container_diff<ChunkDelta>(batch, a.text.attached().idx), nullptr);
}

// The document's checkout calculator holds "ab" of the op that typed "abcd" when a calculation
// from nothing feeds the whole op: only "cd" goes into its tracker, and the diff shows the four
// characters once.
TEST(DiffCalculator, AKeptTrackerTakesOnlyTheCharactersItLacks) {
  DiffPeer a(1);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.text.insert(&t, 0, "abcd"); }).ok());
  DiffCalculator kept(RetainMode::Persistent);
  for (const VersionVector& to : {version({{1, 2}}), version({{1, 4}})}) {
    auto calculated = calculate_on(a, kept, {}, to);
    ASSERT_TRUE(calculated.ok());
    EXPECT_EQ(test::canonical(calculated->batch), test::canonical(reference_diff(a, {}, to)));
  }
  auto again = calculate_on(a, kept, {}, version({{1, 4}}));
  ASSERT_TRUE(again.ok());
  const ChunkDelta* d = container_diff<ChunkDelta>(again->batch, a.text.attached().idx);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(test::exact(*d), "i0@1L0'abcd' ");
}

// a and b share [0, 1, 2, 3] and then edit element 0 concurrently.
TEST(DiffCalculator, MovableListElementsResolveByTheLargerOp) {
  struct Case {
    const char* what;
    std::function<base::Result<void, KelmError>(MovableListHandler&, Transaction&)> on_a, on_b;
    bool moves;
    bool value_changed;
  };
  const Case cases[] = {
      {"two moves of one element",
       [](MovableListHandler& l, Transaction& t) { return l.mov(&t, 0, 2); },
       [](MovableListHandler& l, Transaction& t) { return l.mov(&t, 0, 3); }, true, false},
      {"two sets of one value",
       [](MovableListHandler& l, Transaction& t) { return l.set(&t, 0, KelmValue(9)); },
       [](MovableListHandler& l, Transaction& t) { return l.set(&t, 0, KelmValue(9)); }, false, false},
      {"two sets of different values",
       [](MovableListHandler& l, Transaction& t) { return l.set(&t, 0, KelmValue(8)); },
       [](MovableListHandler& l, Transaction& t) { return l.set(&t, 0, KelmValue(9)); }, false, true},
  };
  for (const Case& c : cases) {
    DiffPeer a(1), b(2);
    ASSERT_TRUE(change_on(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                  for (int i = 0; i < 4; ++i) WF_TRY_VOID(a.order.insert(&t, static_cast<std::uint64_t>(i), KelmValue(i)));
                  return {};
                }).ok());
    ASSERT_TRUE(b.take_from(a).ok());
    ASSERT_TRUE(change_on(a, [&](Transaction& t) { return c.on_a(a.order, t); }).ok());
    ASSERT_TRUE(change_on(b, [&](Transaction& t) { return c.on_b(b.order, t); }).ok());
    ASSERT_TRUE(a.take_from(b).ok());
    // From a's own version to the merged one: b's op wins (equal Lamport times, larger peer).
    DocumentDiff batch = diff_on_every_path(a, version({{1, 5}}), version({{1, 5}, {2, 1}}));
    const auto* d = container_diff<MovableListInnerDelta>(batch, a.order.attached().idx);
    ASSERT_NE(d, nullptr) << c.what;
    // A concurrent target is an import: the diff says so.
    EXPECT_EQ(mode_of(batch, a.order.attached().idx), DiffApplyMode::Import) << c.what;
    auto element = d->elements.find(CompactIdLp::make(1, 0));
    ASSERT_NE(element, d->elements.end()) << c.what;
    const ElementDelta& e = element->second;
    EXPECT_EQ(e.value_updated, c.value_changed) << c.what;
    const std::optional<IdLp>& winner = c.moves ? e.pos : e.value_id;
    ASSERT_TRUE(winner.has_value()) << c.what;
    EXPECT_EQ(*winner, (IdLp{2, 4})) << c.what;
    ASSERT_TRUE(b.take_from(a).ok());
    EXPECT_EQ(a.deep_value(), b.deep_value()) << c.what;
  }
}

// Two peers type at the start of a shared text; the checkout calculator then moves between
// their versions and the merged one, reusing its tracker.
TEST(DiffCalculator, KeptTrackersAnswerWhatAFreshCalculationAnswers) {
  DiffPeer a(1), b(2);
  ASSERT_TRUE(change_on(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.text.insert(&t, 0, "standby"));
                return a.cues.insert(&t, 0, KelmValue(1));
              }).ok());
  ASSERT_TRUE(b.take_from(a).ok());
  ASSERT_TRUE(change_on(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(a.text.insert(&t, 0, "LX "));
                WF_TRY_VOID(a.text.delete_range(&t, 3, 4));
                return a.cues.delete_range(&t, 0, 1);
              }).ok());
  ASSERT_TRUE(change_on(b, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(b.text.insert(&t, 0, "SQ "));
                WF_TRY_VOID(b.text.mark(&t, 3, 6, "bold", KelmValue(true)));
                return b.cues.insert(&t, 1, KelmValue(2));
              }).ok());
  ASSERT_TRUE(a.take_from(b).ok());
  const VersionVector shared = version({{1, 8}}), mine = version({{1, 16}}), theirs = version({{1, 8}, {2, 6}});
  const VersionVector merged = version({{1, 16}, {2, 6}});
  DiffCalculator kept(RetainMode::Persistent);
  const std::pair<VersionVector, VersionVector> moves[] = {
      {merged, shared}, {shared, merged}, {merged, mine}, {mine, theirs}, {theirs, shared}, {shared, mine},
      {mine, merged}, {merged, theirs}, {theirs, mine},
  };
  for (const auto& [from, to] : moves) {
    auto d = calculate_on(a, kept, from, to);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(test::canonical(d->batch), test::canonical(reference_diff(a, from, to)))
        << debug_string(from) << " -> " << debug_string(to);
  }
  EXPECT_EQ(kept.kept_trackers(), 2u);
  // Both peers' inserts at 0 come in one order on either side.
  DocumentDiff on_a = reference_diff(a, shared, merged);
  ASSERT_TRUE(b.take_from(a).ok());
  DocumentDiff on_b = reference_diff(b, shared, merged);
  EXPECT_EQ(test::canonical(*container_diff<ChunkDelta>(on_a, a.text.attached().idx)),
            test::canonical(*container_diff<ChunkDelta>(on_b, b.text.attached().idx)));
}


// Two peers type into one text by turns, each turn beside the other's latest: every import goes
// through one Persistent calculator, answers what calc_document_diff answers, and leaves the
// text's tracker holding exactly the log's ops (it took the new ops, and is not rebuilt).
TEST(DiffCalculator, ImportsKeepTheTextTrackerAcrossImports) {
  DiffPeer a(1), b(2);
  DiffCalculator kept(RetainMode::Persistent);
  const ContainerIdx text = a.text.attached().idx;
  for (int turn = 0; turn < 12; ++turn) {
    ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.text.insert(&t, 0, "a" + std::to_string(turn)); }).ok());
    ASSERT_TRUE(change_on(b, [&](Transaction& t) -> base::Result<void, KelmError> {
                  WF_TRY_VOID(b.text.insert(&t, static_cast<std::size_t>(b.text.len_unicode()), "b" + std::to_string(turn)));
                  if (turn % 3 == 2) WF_TRY_VOID(b.text.delete_range(&t, 0, 1));
                  return {};
                }).ok());
    std::vector<Change> theirs = b.all_changes();
    std::lock_guard lock(a.doc->state_lock());
    OpLog& log = a.doc->oplog_locked();
    const VersionVector old_vv = log.vv();
    const Frontiers old_f = log.frontiers();
    ASSERT_TRUE(log.import_changes(std::move(theirs)).ok());
    auto d = kept.calculate_import(log, old_vv, old_f, log.vv(), log.frontiers(), nullptr, &a.doc->arena());
    ASSERT_TRUE(d.ok()) << turn;
    auto reference = calc_document_diff(log, old_vv, old_f, log.vv(), log.frontiers());
    ASSERT_TRUE(reference.ok());
    EXPECT_EQ(test::canonical(d->batch), test::canonical(*reference)) << turn;
    ASSERT_TRUE(a.doc->doc_state_locked().apply_diff(std::move(d->batch)).ok());
    const CalculatorEntry* entry = kept.calculator(text);
    ASSERT_NE(entry, nullptr);
    const VersionVector* held = std::get<RichtextCalculator>(entry->calculator).kept_version();
    ASSERT_NE(held, nullptr) << turn;
    EXPECT_EQ(*held, log.vv()) << turn;
    // b takes a's side, so that b's next turn is again beside a's.
    std::vector<Change> mine;
    auto between = oplog_changes_between(log, {}, {}, log.vv(), log.frontiers(), std::nullopt);
    ASSERT_TRUE(between.ok());
    while (auto item = between->iter.next()) mine.push_back((**item).change.change());
    std::lock_guard lock_b(b.doc->state_lock());
    OpLog& log_b = b.doc->oplog_locked();
    const VersionVector b_vv = log_b.vv();
    const Frontiers b_f = log_b.frontiers();
    ASSERT_TRUE(log_b.import_changes(std::move(mine)).ok());
    auto to_b = calc_document_diff(log_b, b_vv, b_f, log_b.vv(), log_b.frontiers());
    ASSERT_TRUE(to_b.ok());
    ASSERT_TRUE(b.doc->doc_state_locked().apply_diff(std::move(*to_b)).ok());
  }
  EXPECT_EQ(kept.kept_trackers(), 1u);
  EXPECT_EQ(a.deep_value(), b.deep_value());
}

// A list inserts a child map that gets no op of its own and a child text that does: the list is
// calculated first (its depth is lower), both children come back brought back, the map with no
// diff of its own; neither reaches the state's batch without a diff.
TEST(DiffCalculator, ChildrenADiffInsertsAreBroughtBackBelowTheirParent) {
  DiffPeer a(1);
  ContainerIdx map_idx, text_idx;
  ASSERT_TRUE(change_on(a, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY(Handler map, a.cues.insert_container(&t, 0, Handler(MapHandler())));
                WF_TRY(Handler text, a.cues.insert_container(&t, 1, Handler(TextHandler())));
                map_idx = map.attached()->idx;
                text_idx = text.attached()->idx;
                TextHandler typed = *text.get_if<TextHandler>();
                return typed.insert(&t, 0, "GO");
              }).ok());
  std::lock_guard lock(a.doc->state_lock());
  const OpLog& log = a.doc->oplog_locked();
  DiffCalculator once(RetainMode::Once);
  auto calculated = once.calculate_results(log, {}, {}, log.vv(), log.frontiers(), nullptr, &a.doc->arena());
  ASSERT_TRUE(calculated.ok());
  std::map<std::uint32_t, const ContainerDiffResult*> by_idx;
  for (const ContainerDiffResult& r : calculated->results) by_idx[r.idx.to_u32()] = &r;
  ASSERT_EQ(by_idx.size(), 3u);
  const ContainerDiffResult& list = *by_idx.at(a.cues.attached().idx.to_u32());
  const ContainerDiffResult& map = *by_idx.at(map_idx.to_u32());
  const ContainerDiffResult& text = *by_idx.at(text_idx.to_u32());
  EXPECT_FALSE(list.bring_back);
  ASSERT_TRUE(list.diff.has_value());
  EXPECT_EQ(raw_diff_name(*list.diff), "ListRaw");
  EXPECT_TRUE(map.bring_back);
  EXPECT_FALSE(map.diff.has_value());
  EXPECT_EQ(map.mode, CalcMode::Checkout);
  EXPECT_TRUE(text.bring_back);
  ASSERT_TRUE(text.diff.has_value());
  EXPECT_EQ(raw_diff_name(*text.diff), "RichtextRaw");
  EXPECT_EQ(a.doc->arena().get_depth(text_idx), a.doc->arena().get_depth(a.cues.attached().idx) + 1);
  DocumentDiff batch = to_document_diff(std::move(*calculated), log.frontiers());
  EXPECT_EQ(batch.diffs.size(), 2u);  // the list and the text
}

// a set b's element after taking it, b made a tree node since: going from a's version to
// b's takes a's set back, so a kept calculator's batch applied to the state at a's version must
// give what a fresh state at b's version holds (an Import-mode list diff kept a's newer value).
TEST(DiffCalculator, ACheckoutBesideTheSourceTakesTheSourcesSetsBack) {
  DiffPeer a(1), b(2);
  auto insert = [&](DiffPeer& p) {
    ASSERT_TRUE(change_on(p, [&](Transaction& t) { return p.order.insert(&t, 0, KelmValue(0)); }).ok());
  };
  insert(a);
  insert(b);
  ASSERT_TRUE(a.take_from(b).ok());
  ASSERT_TRUE(change_on(b, [&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY(TreeID node, b.outline.create(&t, TreeParentId::root(), 0));
                (void)node;
                return {};
              }).ok());
  ASSERT_TRUE(change_on(a, [&](Transaction& t) { return a.order.set(&t, 1, KelmValue(1)); }).ok());
  const test::Version source = test::version_of(a), target = test::version_of(b);
  ASSERT_TRUE(a.take_from(b).ok());
  auto moved = test::state_at(a, {}, {});
  auto fresh = test::state_at(a, target.vv, target.f);
  ASSERT_TRUE(moved.ok() && fresh.ok());
  DiffCalculator kept(RetainMode::Persistent);
  for (const test::Version* to : {&source, &target}) {
    const test::Version from = to == &source ? test::Version{} : source;
    auto step = calculate_on(a, kept, from.vv, to->vv);
    ASSERT_TRUE(step.ok()) << step.error().to_string();
    ASSERT_TRUE(moved->apply_diff(std::move(step->batch)).ok());
  }
  EXPECT_EQ(to_json_text(*moved->get_root_deep_value()), to_json_text(*fresh->get_root_deep_value()));
}

}  // namespace
}  // namespace diff_calculator_test
}  // namespace kelm
