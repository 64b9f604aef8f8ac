#include "kelm/oplog/changes_between.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "kelm/oplog/tests/random_history.hpp"
#include "kelm/oplog/tests/unreadable_block.hpp"
#include "kelm/version/version_span_diff.hpp"

namespace kelm::changes_between_test {
namespace {

using namespace kelm::testing;

using test::at;

struct Walked {
  std::vector<std::tuple<PeerID, Counter, Counter>> parts;
  std::vector<VersionVector> vv_before;
};

Walked walk(CausalChangeIter& iter) {
  Walked out;
  while (auto item = iter.next()) {
    EXPECT_TRUE(*item) << item->error().to_string();
    if (!*item) break;
    const CausalChangeItem& it = **item;
    out.parts.emplace_back(it.change.change().peer(), it.start, it.end);
    out.vv_before.push_back(*it.vv_before);
  }
  return out;
}

using Parts = std::vector<std::tuple<PeerID, Counter, Counter>>;

ChangesBetween between(const OpLog& log, const Version& from, const Version& to,
                       std::optional<ContainerIdx> filter = std::nullopt, const ContainerTable* arena = nullptr) {
  auto r = oplog_changes_between(log, from.vv, from.frontiers, to.vv, to.frontiers, filter, arena);
  EXPECT_TRUE(r) << r.error().to_string();
  return std::move(r).value();
}

Version version_of(const OpLog& log, const Frontiers& f) { return Version{*log.dag().frontiers_to_vv(f), f}; }

// Common part 0..2@1 (a list insert); the source adds a list insert of peer 3, the target a map
// set of peer 2 (or a list insert of peer 2).
OpLog branching_log(bool target_touches_list) {
  OpLog log;
  EXPECT_TRUE(log.import_changes({change_with_ops({1, 0}, {}, {list_op(0, 3)})}));
  EXPECT_TRUE(log.import_changes({change_with_ops({3, 0}, at(1, 2), {list_op(0, 1)})}));
  EXPECT_TRUE(log.import_changes({change_with_ops({2, 0}, at(1, 2), {target_touches_list ? list_op(0, 1) : map_op(0, 5)})}));
  return log;
}

TEST(ChangesBetween, EqualVersionsYieldNothing) {
  OpLog log = branching_log(false);
  Version v = version_of(log, log.frontiers());
  ChangesBetween b = between(log, v, v);
  EXPECT_FALSE(b.touched_containers);
  EXPECT_EQ(b.start_vv, v.vv);
  EXPECT_TRUE(walk(b.iter).parts.empty());
}

TEST(ChangesBetween, EmptySourceYieldsTheWholeTarget) {
  OpLog log = branching_log(false);
  ChangesBetween b = between(log, Version{}, version_of(log, log.frontiers()));
  EXPECT_TRUE(b.start_vv.empty());
  EXPECT_TRUE(b.no_branch_below_start);
  Walked w = walk(b.iter);
  std::set<std::tuple<PeerID, Counter, Counter>> got(w.parts.begin(), w.parts.end());
  EXPECT_EQ(got, (std::set<std::tuple<PeerID, Counter, Counter>>{{1, 0, 3}, {2, 0, 1}, {3, 0, 1}}));
  EXPECT_EQ(w.parts.front(), std::make_tuple(PeerID(1), Counter(0), Counter(3)));
}

TEST(ChangesBetween, MapOnlyTargetNarrowsTheStartToTheSource) {
  OpLog log = branching_log(false);
  Version from = version_of(log, at(3, 0));
  Version to = version_of(log, at(2, 0));
  ChangesBetween b = between(log, from, to);
  ASSERT_TRUE(b.touched_containers);
  EXPECT_EQ(*b.touched_containers, (ContainerIdxSet{kListIdx}));
  EXPECT_EQ(b.mode, CalcMode::ImportGreaterUpdates);
  EXPECT_EQ(b.start_vv, from.vv);
  EXPECT_EQ(walk(b.iter).parts, (Parts{{2, 0, 1}}));
}

TEST(ChangesBetween, SharedListKeepsTheCommonAncestor) {
  OpLog log = branching_log(true);
  Version from = version_of(log, at(3, 0));
  Version to = version_of(log, at(2, 0));
  ChangesBetween b = between(log, from, to);
  EXPECT_FALSE(b.touched_containers);
  EXPECT_EQ(b.start_vv, (VersionVector{{1, 3}}));
  EXPECT_EQ(b.mode, CalcMode::Import);
  Walked w = walk(b.iter);
  std::set<std::tuple<PeerID, Counter, Counter>> got(w.parts.begin(), w.parts.end());
  EXPECT_EQ(got, (std::set<std::tuple<PeerID, Counter, Counter>>{{2, 0, 1}, {3, 0, 1}}));
  for (const VersionVector& vv : w.vv_before) EXPECT_EQ(vv, (VersionVector{{1, 3}}));
}

TEST(ChangesBetween, CheckoutBackToTheAncestorHasNoBranchBelowIt) {
  OpLog log = branching_log(true);
  Version from = version_of(log, log.frontiers());
  Version to = version_of(log, at(1, 2));
  ChangesBetween b = between(log, from, to);
  EXPECT_EQ(b.start_vv, to.vv);
  EXPECT_TRUE(b.no_branch_below_start);
  // Walking from the ancestor to the union replays what the source holds beyond it.
  EXPECT_EQ(walk(b.iter).parts.size(), 2u);
}

// One peer, two stored changes 0..4 and 4..8 in one graph node (each continues the last).
OpLog one_node_log() {
  OpLog log;
  log.insert_local_change(change_with_ops({1, 0}, {}, {list_op(0, 4)}, 0));
  log.insert_local_change(change_with_ops({1, 4}, at(1, 3), {map_op(4, 1), map_op(5, 2), map_op(6, 3), map_op(7, 4)}, 100000));
  return log;
}

TEST(CausalChangeIter, SourceInsideANodeStartsAtTheFirstUncoveredCounter) {
  OpLog log = one_node_log();
  ASSERT_EQ(log.dag().node_count(), 1u);
  ASSERT_EQ(log.store().get_change({1, 5})->change().ctr_start(), 4);
  ChangesBetween b = between(log, version_of(log, at(1, 5)), version_of(log, at(1, 7)));
  Walked w = walk(b.iter);
  EXPECT_EQ(w.parts, (Parts{{1, 6, 8}}));
  EXPECT_EQ(w.vv_before, (std::vector<VersionVector>{VersionVector{{1, 4}}}));
}

TEST(CausalChangeIter, ChangeEndingAtTheTargetEndsTheNode) {
  OpLog log = one_node_log();
  ChangesBetween b = between(log, Version{}, version_of(log, at(1, 3)));
  EXPECT_EQ(walk(b.iter).parts, (Parts{{1, 0, 4}}));
  ChangesBetween all = between(log, Version{}, version_of(log, at(1, 7)));
  Walked w = walk(all.iter);
  EXPECT_EQ(w.parts, (Parts{{1, 0, 4}, {1, 4, 8}}));
  EXPECT_EQ(w.vv_before, (std::vector<VersionVector>{VersionVector{}, VersionVector{{1, 4}}}));
}

TEST(CausalChangeIter, FilterSkipsChangesWithoutTheContainer) {
  OpLog log = one_node_log();
  SimpleContainerTable arena;
  arena.register_container(ContainerID::root("m", ContainerType::map()));
  arena.register_container(ContainerID::root("l", ContainerType::list()));
  const Version all = version_of(log, at(1, 7));
  for (const ContainerTable* table : {static_cast<const ContainerTable*>(&arena), static_cast<const ContainerTable*>(nullptr)}) {
    ChangesBetween maps = between(log, Version{}, all, kMapIdx, table);
    Walked w = walk(maps.iter);
    EXPECT_EQ(w.parts, (Parts{{1, 4, 8}}));
    EXPECT_EQ(w.vv_before, (std::vector<VersionVector>{VersionVector{{1, 4}}}));
    ChangesBetween lists = between(log, Version{}, all, kListIdx, table);
    EXPECT_EQ(walk(lists.iter).parts, (Parts{{1, 0, 4}}));
  }
  // An index the arena does not know filters by the index alone.
  ChangesBetween unknown = between(log, Version{}, all, kCounterIdx, &arena);
  EXPECT_TRUE(walk(unknown.iter).parts.empty());
}

// Every pair of versions of random histories against the naive model.
// A loaded history whose second block of peer 1 does not decode: the walk reports the store's
// recorded failure and ends instead of stopping the program.
TEST(CausalChangeIter, UnreadableBlockEndsTheWalkWithTheRecordedFailure) {
  auto arena = std::make_shared<SimpleContainerTable>();
  ContainerIdx text = arena->register_container(ContainerID::root("script", ContainerType::text()));
  OpLog source{{}, arena};
  ASSERT_TRUE(source.import_changes({test::change_of({1, 0}, {}, {{text, test::text_insert(std::string(3000, 'x'), 0)}}, 0),
                                     test::change_of({1, 3000}, at(1, 2999), {{text, test::text_insert(std::string(3000, 'y'), 0)}},
                                               10000)}));
  auto loaded_log = test::load_with_unreadable_block(source, ID{1, 3000});
  const OpLog& loaded = *loaded_log;

  auto walk = oplog_changes_beyond(loaded, VersionVector{}, loaded.vv());
  ASSERT_TRUE(walk) << walk.error().to_string();
  ChangesBetween& b = *walk;
  auto first = b.iter.next();
  ASSERT_TRUE(first && *first) << (first ? first->error().to_string() : "end");
  EXPECT_EQ((*first)->start, 0);
  auto second = b.iter.next();
  ASSERT_TRUE(second);
  ASSERT_FALSE(*second);
  EXPECT_EQ(second->error().to_string().rfind("Decode error: (cannot parse change block 3000@1: ", 0), 0u)
      << second->error().to_string();
  EXPECT_FALSE(b.iter.next());
}

TEST(ChangesBetween, RandomHistoriesAgreeWithTheNaiveModel) {
  int narrowed = 0, lowered = 0, reduced = 0, atoms = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    RandomHistory h = random_history(seed, 60);
    std::mt19937 rng(seed);
    for (int pair = 0; pair < 40; ++pair) {
      const Version& from = h.versions[rng() % h.versions.size()];
      const Version& to = h.versions[rng() % h.versions.size()];
      std::optional<ContainerIdx> filter;
      if (pair % 3 == 0) filter = std::vector<ContainerIdx>{kMapIdx, kListIdx, kTextIdx, kCounterIdx}[rng() % 4];
      ChangesBetween b = between(h.log, from, to, filter);
      SCOPED_TRACE("seed " + std::to_string(seed) + " from " + debug_string(from.frontiers) + " to " +
                   debug_string(to.frontiers));
      VersionVector to_union = from.vv;
      to_union.merge(to.vv);
      if (b.touched_containers) {
        ++narrowed;
        EXPECT_EQ(b.start_vv, from.vv);
      } else {
        for (const VersionVector* side : {&from.vv, &to.vv}) {
          auto order = b.start_vv.partial_cmp(*side);
          EXPECT_TRUE(order && *order != VersionOrder::Greater) << debug_string(b.start_vv);
        }
        if (!(b.start_vv == vv_intersection(from.vv, to.vv))) ++lowered;
        if (!to.frontiers.is_empty() && !common_ancestor_and_mode(h.log.dag(), from.frontiers, to.frontiers).first) {
          ++reduced;  // the start comes from lowering the intersection
        }
      }
      // In causal order, each part after its deps, consecutive per peer, none outside the union.
      VersionVector seen = b.start_vv;
      std::set<ID> yielded;
      while (auto item = b.iter.next()) {
        ASSERT_TRUE(*item);
        const CausalChangeItem& it = **item;
        const Change& c = it.change.change();
        const PeerID peer = c.peer();
        ASSERT_LT(it.start, it.end);
        EXPECT_GE(it.start, c.ctr_start());
        EXPECT_LE(it.end, c.ctr_end());
        const VersionVector before = h.vv_before(ID{peer, it.start});
        if (!filter) {
          EXPECT_EQ(it.start, seen.get_or_zero(peer));
          auto order = before.partial_cmp(seen);
          EXPECT_TRUE(order && *order != VersionOrder::Greater) << debug_string(seen);
          seen.insert(peer, it.end);
        } else {
          bool touches = false;
          for (const Op& op : c.ops) touches = touches || op.container == *filter;
          EXPECT_TRUE(touches);
        }
        // The shared vector lies between the versions before the change and before the part.
        auto low = h.vv_before(c.id).partial_cmp(*it.vv_before);
        auto high = it.vv_before->partial_cmp(before);
        EXPECT_TRUE(low && *low != VersionOrder::Greater) << debug_string(*it.vv_before);
        EXPECT_TRUE(high && *high != VersionOrder::Greater) << debug_string(*it.vv_before);
        // No change of the walk was made beside part of the start.
        if (!b.touched_containers) {
          auto above = it.vv_before->partial_cmp(b.start_vv);
          EXPECT_TRUE(above && *above != VersionOrder::Less) << debug_string(*it.vv_before);
        }
        for (Counter k = it.start; k < it.end; ++k) EXPECT_TRUE(yielded.insert(ID{peer, k}).second);
      }
      // Naive model: the created atoms in the union and not in the start (with a filter: at
      // least those on the container, at most all of them).
      std::set<ID> all, on_container;
      for (const Change& c : h.created) {
        for (Counter k = c.ctr_start(); k < c.ctr_end(); ++k) {
          ID id{c.peer(), k};
          if (!to_union.includes_id(id) || b.start_vv.includes_id(id)) continue;
          all.insert(id);
          if (filter && change_op_at(c, k)->container == *filter) on_container.insert(id);
        }
      }
      atoms += int(yielded.size());
      if (!filter) {
        EXPECT_EQ(yielded, all);
      } else {
        for (ID id : on_container) EXPECT_TRUE(yielded.count(id)) << to_string(id);
        for (ID id : yielded) EXPECT_TRUE(all.count(id)) << to_string(id);
      }
    }
  }
  // The histories reach the narrowed start, starts below the plain intersection, and real walks.
  EXPECT_GT(narrowed, 0);
  EXPECT_GT(lowered, 0);
  EXPECT_GT(reduced, 0);
  EXPECT_GT(atoms, 1000);
}

// descends_from_all as it was told by walks alone, every id's inclusion by a walk back from the
// source.
bool descends_by_walks(const ChangeDag& dag, const Frontiers& from, const Frontiers& to) {
  std::vector<ID> heads = from.ids();
  auto in_from = [&](ID id) {
    return std::find(heads.begin(), heads.end(), id) != heads.end() || ids_within_history(dag, from, {id});
  };
  std::vector<NodePrefix> stack;
  for (ID t : to.ids()) {
    if (in_from(t)) continue;
    stack.push_back(*prefix_ending_at(dag, t));
  }
  std::set<std::pair<PeerID, Counter>> visited;
  while (!stack.empty()) {
    NodePrefix s = std::move(stack.back());
    stack.pop_back();
    if (!visited.insert({s.peer, s.cnt}).second) continue;
    Frontiers boundary;
    bool at_boundary = true;
    auto parents = prefix_parents(dag, s);
    if (!parents) return false;
    for (auto& p : *parents) {
      if (in_from(p.id_last())) {
        boundary.push(p.id_last());
      } else {
        stack.push_back(std::move(p));
        at_boundary = false;
      }
    }
    if (at_boundary && !(boundary == from) && !ids_within_history(dag, boundary, heads)) return false;
  }
  return true;
}

// The version-vector answers of descends_from_all agree with the walks', and a checkout told
// without the ancestor walk is the walk's answer too.
TEST(ChangesBetween, CheckoutWithoutTheAncestorWalkAgreesWithTheWalk) {
  int checkouts = 0, descending = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    RandomHistory h = random_history(seed, 60);
    std::mt19937 rng(seed);
    for (int pair = 0; pair < 60; ++pair) {
      // Sources and targets of two heads and more, by merging versions.
      VersionVector from_vv = h.versions[rng() % h.versions.size()].vv;
      from_vv.merge(h.versions[rng() % h.versions.size()].vv);
      const Version from{from_vv, h.log.dag().vv_to_frontiers(from_vv).value()};
      VersionVector to_vv = pair % 2 ? from.vv : h.versions[rng() % h.versions.size()].vv;
      to_vv.merge(h.versions[rng() % h.versions.size()].vv);
      const Frontiers to = h.log.dag().vv_to_frontiers(to_vv).value();
      if (from.frontiers.is_empty() || to.is_empty()) continue;
      SCOPED_TRACE("seed " + std::to_string(seed) + " from " + debug_string(from.frontiers) + " to " +
                   debug_string(to));
      const bool descends = descends_from_all(h.log.dag(), from.frontiers, to);
      EXPECT_EQ(descends, descends_by_walks(h.log.dag(), from.frontiers, to));
      descending += descends;
      if (checkout_without_ancestor_walk(h.log.dag(), from.frontiers, to)) {
        ++checkouts;
        EXPECT_EQ(common_ancestor_and_mode(h.log.dag(), from.frontiers, to).second, CalcMode::Checkout);
      }
    }
  }
  EXPECT_GT(checkouts, 20) << descending;
  EXPECT_GT(descending, 20);
}

// A state that imports one target after another (each holding the state, as every import's
// target does), sometimes moved on between them as a local commit would: every walk given the
// memo starts where a walk without it does and yields the same parts.
TEST(ChangesBetween, MemoOfTheLoweredStartChangesNoWalk) {
  std::uint64_t reused = 0;
  int lowered = 0;
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    RandomHistory h = random_history(seed, 80, seed % 2 ? 2 : 3);
    std::mt19937 rng(seed * 7919);
    BranchStartMemo memo;
    Version state;
    for (int step = 0; step < 60; ++step) {
      // The target takes in a version a little further along the history, as a replica does
      // that hears of a peer's edits in turn.
      const std::size_t along = std::min(h.versions.size() - 1, step * h.versions.size() / 60 + rng() % 6);
      VersionVector to_vv = state.vv;
      to_vv.merge(h.versions[along].vv);
      const Version to{to_vv, h.log.dag().vv_to_frontiers(to_vv).value()};
      SCOPED_TRACE("seed " + std::to_string(seed) + " from " + debug_string(state.frontiers) + " to " +
                   debug_string(to.frontiers));
      auto plain = oplog_changes_between(h.log, state.vv, state.frontiers, to.vv, to.frontiers, std::nullopt);
      auto memoed = oplog_changes_between(h.log, state.vv, state.frontiers, to.vv, to.frontiers, std::nullopt,
                                          nullptr, &memo);
      ASSERT_TRUE(plain && memoed);
      EXPECT_EQ(memoed->start_vv, plain->start_vv);
      EXPECT_EQ(memoed->mode, plain->mode);
      EXPECT_EQ(memoed->no_branch_below_start, plain->no_branch_below_start);
      EXPECT_EQ(memoed->touched_containers.has_value(), plain->touched_containers.has_value());
      Walked a = walk(plain->iter), b = walk(memoed->iter);
      EXPECT_EQ(b.parts, a.parts);
      EXPECT_EQ(b.vv_before, a.vv_before);
      if (!(plain->start_vv == state.vv)) ++lowered;
      state = to;
      // A local commit: the state moves on by what one more version adds.
      if (rng() % 4 == 0) {
        state.vv.merge(h.versions[std::min(h.versions.size() - 1, along + rng() % 3)].vv);
        state.frontiers = h.log.dag().vv_to_frontiers(state.vv).value();
      }
    }
    reused += memo.reused;
  }
  EXPECT_GT(lowered, 100) << reused;
  EXPECT_GT(reused, 50u);
}

}  // namespace
}  // namespace kelm::changes_between_test
