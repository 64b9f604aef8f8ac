// The map and counter calculators on ops made by hand: the worked cases of each mode.
#include <gtest/gtest.h>

#include <cmath>

#include "kelm/diff_calc/container_calculator.hpp"

namespace kelm::container_calculators_test {
namespace {

const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 0);
const ContainerIdx kCounter = ContainerIdx::from_parts(ContainerType::counter(), 0);

// The change starts at the op's own counter, so the op sits at offset zero and its Lamport time is
// exactly the one given here. Tests can therefore state an expected IdLp directly as the peer and
// this value.
Change change_of(PeerID peer, Lamport lamport, Op op) {
  Change c;
  c.id = ID{peer, op.counter};
  c.lamport = lamport;
  c.ops.push_back(std::move(op));
  return c;
}

// An empty value makes the op a delete of the key. The counter is 0 in every call, so two changes
// by one peer share an op id and should not be fed to the same calculator as different ops.
Change map_set(PeerID peer, Lamport lamport, std::optional<KelmValue> value) {
  return change_of(peer, lamport, Op{0, kMap, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), value})}});
}

// The diff and the mode it comes back in.
std::pair<MapDelta, CalcMode> map_diff(const std::vector<const Change*>& arrivals, CalcMode mode) {
  // Tracking must start before the first op, since the mode decides whether arrivals are resolved
  // at once or left to the history. The op log and all versions passed below are empty, so
  // whatever the diff holds can only have come from the ops fed here.
  MapCalculator calc(kMap);
  calc.start_tracking(mode);
  for (const Change* c : arrivals) calc.apply_change(SlicedOp::whole(*c, c->ops[0]));
  OpLog log;
  VersionVector none;
  Frontiers nothing;
  std::unordered_set<ContainerID> brought;
  std::unordered_map<ContainerID, std::uint32_t> depths;
  NewContainerContext ctx{brought, depths, 0, nullptr};
  auto diff = calc.calculate_diff(log, DiffCalcVersionInfo{none, none, nothing, nothing, none}, ctx);
  EXPECT_TRUE(diff.ok());
  return {std::get<MapDelta>(std::move(diff->first.value)), diff->second};
}

// Linear and ImportGreaterUpdates resolve each key as its ops arrive, without the history.
TEST(MapCalculator, LinearModesKeepTheLargerIdLpWhateverTheArrivalOrder) {
  // Both sets have Lamport time 7, so the peer breaks the tie: (7, peer 2) beats (7, peer 1) and
  // the value 2 wins in either order.
  const Change seven_2 = map_set(2, 7, KelmValue(2)), seven_1 = map_set(1, 7, KelmValue(1));
  const Change set_5 = map_set(1, 5, KelmValue(5)), delete_9 = map_set(2, 9, std::nullopt);
  struct Case {
    const char* name;
    std::vector<const Change*> arrivals;
    std::optional<KelmValue> value;
    IdLp idlp;
  };
  // The delete at Lamport 9 has to win even when it arrives before the set at 5, so a deleted key
  // must keep its IdLp to be compared with later arrivals.
  const Case cases[] = {
      {"concurrent sets, peer 2 first", {&seven_2, &seven_1}, KelmValue(2), IdLp{2, 7}},
      {"concurrent sets, peer 1 first", {&seven_1, &seven_2}, KelmValue(2), IdLp{2, 7}},
      {"set then later delete", {&set_5, &delete_9}, std::nullopt, IdLp{2, 9}},
      {"later delete then set", {&delete_9, &set_5}, std::nullopt, IdLp{2, 9}},
      {"the same op twice", {&set_5, &set_5}, KelmValue(5), IdLp{1, 5}},
  };
  for (CalcMode mode : {CalcMode::Linear, CalcMode::ImportGreaterUpdates}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + to_string(mode));
      auto [d, back] = map_diff(c.arrivals, mode);
      EXPECT_EQ(back, mode);
      ASSERT_EQ(d.size(), 1u);
      // The outer optional says the key has an entry in the diff, while the value inside is empty
      // for a delete. A delete thus passes this check and is told apart by the next one.
      ASSERT_TRUE(d.at("k").has_value());
      EXPECT_EQ(d.at("k")->value, c.value);
      EXPECT_EQ(d.at("k")->idlp(), c.idlp);
    }
  }
}

// The other modes resolve from the history (here an empty one: nothing differs), and an import
// comes back as a checkout.
TEST(MapCalculator, CheckoutAndImportComeBackAsCheckout) {
  // The set is fed just as in the linear modes, yet it must not show up, because these modes ask
  // the history and the log has none.
  const Change set_5 = map_set(1, 5, KelmValue(5));
  for (CalcMode mode : {CalcMode::Checkout, CalcMode::Import}) {
    SCOPED_TRACE(to_string(mode));
    auto [d, back] = map_diff({&set_5}, mode);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(back, CalcMode::Checkout);
  }
}

// Each counter is an exclusive end: {1, 1} holds only peer 1's op at counter 0, and {1, 2} holds
// counters 0 and 1.
VersionVector vv(std::initializer_list<std::pair<PeerID, Counter>> entries) {
  VersionVector v;
  for (auto [peer, counter] : entries) v.insert(peer, counter);
  return v;
}

TEST(CounterCalculator, SumsWhatOneVersionHoldsBeyondTheOther) {
  const Change plus5 = change_of(1, 0, Op{0, kCounter, CounterOp{5}});
  const Change minus2 = change_of(2, 0, Op{0, kCounter, CounterOp{-2}});
  CounterCalculator calc;
  for (const Change* c : {&plus5, &minus2, &minus2}) calc.apply_change(SlicedOp::whole(*c, c->ops[0]));
  EXPECT_EQ(calc.increments(), 2u);  // the same op twice counts once
  struct Case {
    VersionVector from, to;
    double sum;
  };
  // The sum adds what only the end version holds and takes away what only the start version holds.
  // Going from peer 1's +5 to peer 2's -2 gives -2 - 5 = -7.
  const Case cases[] = {
      {{}, vv({{1, 1}, {2, 1}}), 3.0},
      {vv({{1, 1}, {2, 1}}), {}, -3.0},
      {vv({{1, 1}}), vv({{2, 1}}), -7.0},
      {vv({{1, 1}}), vv({{1, 1}}), 0.0},
      {vv({{3, 4}}), vv({{3, 9}}), 0.0},  // ids with no increment stored
  };
  for (const Case& c : cases) EXPECT_EQ(calc.calculate_diff(c.from, c.to).delta, c.sum);

  // The two ops need different counters, or the second would count as a repeat of the first. 0.5
  // and -0.5 are exact in binary, so they cancel to exactly zero and the diff is empty, whereas
  // NaN equals nothing, zero included, and must still count as a change.
  CounterCalculator halves;
  const Change up = change_of(1, 0, Op{0, kCounter, CounterOp{0.5}});
  const Change down = change_of(1, 1, Op{1, kCounter, CounterOp{-0.5}});
  halves.apply_change(SlicedOp::whole(up, up.ops[0]));
  halves.apply_change(SlicedOp::whole(down, down.ops[0]));
  RawDiff zero{halves.calculate_diff({}, vv({{1, 2}}))};
  EXPECT_TRUE(raw_diff_is_empty(zero));
  EXPECT_FALSE(raw_diff_is_empty(RawDiff{CounterDiff{std::nan("")}}));
  EXPECT_EQ(raw_diff_name(zero), "Counter");
}

TEST(ContainerCalculator, EachKindGetsItsCalculatorAndAResetLeavesItFresh) {
  EXPECT_TRUE(std::holds_alternative<MapCalculator>(new_container_calculator(kMap)));
  EXPECT_TRUE(std::holds_alternative<CounterCalculator>(new_container_calculator(kCounter)));
  EXPECT_TRUE(std::holds_alternative<ListCalculator>(
      new_container_calculator(ContainerIdx::from_parts(ContainerType::list(), 3))));
  EXPECT_TRUE(std::holds_alternative<RichtextCalculator>(
      new_container_calculator(ContainerIdx::from_parts(ContainerType::text(), 3))));
  // A counter takes ops without start_tracking. Its one stored increment must be gone after the
  // reset.
  ContainerCalculator counter = new_container_calculator(kCounter);
  const Change plus5 = change_of(1, 0, Op{0, kCounter, CounterOp{5}});
  ASSERT_TRUE(apply_change(counter, OpLog{}, SlicedOp::whole(plus5, plus5.ops[0]), nullptr).ok());
  reset(counter, kCounter);
  EXPECT_EQ(std::get<CounterCalculator>(counter).increments(), 0u);
#if GTEST_HAS_DEATH_TEST
  // A text fed before it started is a broken invariant of the caller.
  ContainerCalculator text = new_container_calculator(ContainerIdx::from_parts(ContainerType::text(), 3));
  // The op is a counter op, but that does not matter: the missing start stops the program first.
  // The death check runs the call in a child process, so the test itself goes on.
  EXPECT_DEATH((void)apply_change(text, OpLog{}, SlicedOp::whole(plus5, plus5.ops[0]), nullptr),
               "internal error: entered unreachable code: apply_change before start_tracking");
#endif
}

}  // namespace
}  // namespace kelm::container_calculators_test
