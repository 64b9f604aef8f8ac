/*
 * Checks that the free functions over ContainerState reach the right kind of state, that applying
 * a diff changes that state and returns the matching event, and that the size estimate of a
 * movable list follows its table slots. Most tests start from empty_container_state and apply
 * diffs wrapped in InternalDiff, whose kind has to match that of the state.
 */
#include "kelm/container_state/container_state.hpp"

#include <gtest/gtest.h>

#include "kelm/container_state/state_size.hpp"
#include "kelm/core/size_estimate.hpp"

namespace kelm {
namespace {

TEST(ContainerState, CountersAddDeltasAndEventsCarryTheDelta) {
  ContainerState state = empty_container_state(ContainerType::counter(), 1);
  auto first = container_state_apply_diff_and_convert(state, InternalDiff{CounterDiff{2.5}}, DiffApplyMode::Import);
  // Each event carries its own delta and not the running total: the state goes from 0 to 2.5 and
  // then to 1.5, while the events say 2.5 and -1. These numbers are exact in binary, so plain
  // equality works.
  auto second = container_state_apply_diff_and_convert(state, InternalDiff{CounterDiff{-1}}, DiffApplyMode::Import);
  EXPECT_EQ(std::get<CounterDiff>(first).delta, 2.5);
  EXPECT_EQ(std::get<CounterDiff>(second).delta, -1);
  EXPECT_EQ(std::get<CounterState>(state).value, 1.5);
  // The variant that returns no event adds in the same way in Checkout mode, giving 1.5 + 0.5 =
  // 2.0.
  ASSERT_TRUE(container_state_apply_diff(state, InternalDiff{CounterDiff{0.5}}, DiffApplyMode::Checkout).ok());
  EXPECT_EQ(std::get<CounterState>(state).value, 2.0);
}

TEST(ContainerState, UnknownKindsChangeNothing) {
  // Code 9 belongs to no known kind, so the type and its state both come out as Unknown.
  ContainerState state = empty_container_state(ContainerType::from_code(9), 1);
  EXPECT_EQ(container_state_kind(state), ContainerKind::Unknown);
  ASSERT_TRUE(container_state_apply_diff(state, InternalDiff{UnknownDiff{}}, DiffApplyMode::Import).ok());
  auto event = container_state_apply_diff_and_convert(state, InternalDiff{UnknownDiff{}}, DiffApplyMode::Import);
  EXPECT_TRUE(std::holds_alternative<UnknownDiff>(event));
}

TEST(ContainerState, EveryKindIsReachedThroughTheDispatch) {
  struct Row {
    ContainerType type;
    ContainerKind kind;
  };
  const Row rows[] = {
      {ContainerType::list(), ContainerKind::List},   {ContainerType::movable_list(), ContainerKind::MovableList},
      {ContainerType::map(), ContainerKind::Map},     {ContainerType::text(), ContainerKind::Text},
      {ContainerType::tree(), ContainerKind::Tree},   {ContainerType::counter(), ContainerKind::Counter},
  };
  for (const Row& r : rows) EXPECT_EQ(container_state_kind(empty_container_state(r.type, 3)), r.kind);

  ContainerState map = empty_container_state(ContainerType::map(), 3);
  MapDelta diff;
  diff["cue"] = MapValue{KelmValue(std::int64_t{7}), 4, 2};
  auto event = container_state_apply_diff_and_convert(map, InternalDiff{diff}, DiffApplyMode::Import);
  EXPECT_EQ(std::get<ResolvedMapDelta>(event).size(), 1u);
  // The same diff applied straight to a MapState gives the reference value, so any difference
  // would come from the dispatch.
  MapState direct;
  direct.apply_diff(diff, DiffApplyMode::Import);
  EXPECT_EQ(std::get<MapState>(map).to_value(), direct.to_value());
}

#if GTEST_HAS_DEATH_TEST
TEST(ContainerState, ADiffOfAnotherKindIsACallerFault) {
  ContainerState state = CounterState{};
  // The mismatch aborts the process instead of returning an error, so the call has to run inside a
  // death test.
  EXPECT_DEATH((void)container_state_apply_diff(state, InternalDiff{UnknownDiff{}}, DiffApplyMode::Import),
               "diff of another container kind");
}
#endif

// A movable list counts 48 per item and, per slot of its three tables (used or free), 80 for the
// element table, 32 for the item index and 48 for the child-container index.
TEST(ContainerState, AMovableListsSizeCountsEachTableBySlot) {
  MovableListState list;
  const KelmValue child = KelmValue::container(ContainerID::normal(9, 1, ContainerType::map()));
  list.apply_local_insert(0, {KelmValue(1), child, KelmValue(3)}, IdFull{1, 0, 0});
  list.apply_local_move(0, CompactIdLp::make(1, 0), 2, IdFull{1, 3, 3});
  const MovableListState::TableSlots slots = list.table_slots();
  // Without a used child slot, the 48 per slot term could be zero and the sum below would not test
  // it.
  ASSERT_GE(slots.children, 1u);
  // 88 is the holder and 216 the fixed part of the list. The child container is the one value
  // listed, as the two numbers add nothing beyond their slots.
  const std::uint64_t expected = 88 + 216 + 48 * std::uint64_t(list.item_len()) + 80 * slots.elements +
                                 32 * slots.items + 48 * slots.children + SizeEstimate().add_value_in_slot(child).total();
  // The list is moved away here, so its length and slot counts had to be read before.
  EXPECT_EQ(estimated_state_size(ContainerState(std::move(list))), expected);
}

}  // namespace
}  // namespace kelm
