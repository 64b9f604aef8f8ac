// What a batch of differences does to containers the arena cannot place below a root.
#include <gtest/gtest.h>

#include <optional>
#include <unordered_set>
#include <vector>

#include "kelm/core/diagnostics.hpp"
#include "kelm/doc_state/document_state.hpp"

namespace kelm {
namespace {

// A container no root reaches (deleted before the kept history starts, say) is passed over with
// a warning; the rest of the batch is applied.
TEST(ApplyDiff, AContainerWithoutADepthIsSkippedWithAWarning) {
  DocumentState state(SharedArena(), 5);
  const ContainerID dangling = ContainerID::normal(7, 3, ContainerType::map());
  const ContainerIdx lost = state.arena().register_container(dangling);
  const ContainerIdx show = state.arena().register_container(ContainerID::root("show", ContainerType::map()));
  std::vector<DiagnosticEvent> logged;
  DiagnosticSink previous = set_diagnostic_sink([&](const DiagnosticEvent& e) { logged.push_back(e); });
  DocumentDiff batch;
  batch.new_version = Frontiers::from_id(ID{7, 9});
  for (ContainerIdx idx : {lost, show}) {
    MapDelta set;
    set.emplace("k", MapValue{KelmValue(9), 10, 7});
    batch.diffs.push_back(ContainerDiff{idx, std::move(set), DiffApplyMode::Import});
  }
  auto applied = state.apply_diff(std::move(batch));
  set_diagnostic_sink(std::move(previous));
  ASSERT_TRUE(applied.ok()) << applied.error().to_string();
  EXPECT_EQ(*state.get_value(show), KelmValue::map({{"k", KelmValue(9)}}));
  EXPECT_EQ(*state.get_value(lost), KelmValue::map(KelmMap{}));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].level, DiagnosticLevel::Warning);
  EXPECT_EQ(logged[0].target, "kelm_internal::state");
  EXPECT_EQ(logged[0].message, "Some(" + debug_string(dangling) +
                                   ") is not in arena. It could be a dangling container that was deleted before the "
                                   "shallow start version.");
  EXPECT_EQ(state.frontiers(), Frontiers::from_id(ID{7, 9}));
}

// A batch the check refuses changes nothing: a container the batch names that the store lacks
// gets no slot, and one held as its stored record reads as before.
TEST(ApplyDiff, ARefusedBatchLeavesRecordsAndSlotsAsTheyWere) {
  DocumentState source(SharedArena(), 5);
  const ContainerIdx cues = source.arena().register_container(ContainerID::root("cues", ContainerType::list()));
  DocumentDiff fill;
  fill.new_version = Frontiers::from_id(ID{5, 0});
  fill.diffs.push_back(ContainerDiff{cues, ListRawDiff{ListRawItem::insert({KelmValue(1)}, IdFull{5, 0, 0})}});
  ASSERT_TRUE(source.apply_diff(std::move(fill)).ok());

  DocumentState state(SharedArena(), 6);
  const ContainerIdx held = state.arena().register_container(ContainerID::root("cues", ContainerType::list()));
  const ContainerIdx fresh = state.arena().register_container(ContainerID::root("notes", ContainerType::list()));
  ASSERT_TRUE(state.set_record(held, source.record_bytes(cues)).ok());
  DocumentDiff batch;
  batch.new_version = Frontiers::from_id(ID{5, 3});
  batch.diffs.push_back(ContainerDiff{fresh, ListRawDiff{ListRawItem::insert({KelmValue(2)}, IdFull{5, 1, 1})}});
  batch.diffs.push_back(ContainerDiff{held, ListRawDiff{ListRawItem::retain(4)}});
  auto refused = state.apply_diff(std::move(batch));
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(state.has_container(fresh));
  EXPECT_EQ(*state.get_value(held), KelmValue::list({KelmValue(1)}));
  EXPECT_TRUE(state.frontiers().is_empty());
}

// Every applied batch starts a new access epoch, as a transaction does, so that containers the
// compaction pass saw in use before it count as idle again; a refused batch starts none.
TEST(ApplyDiff, AnAppliedBatchAdvancesTheAccessEpoch) {
  DocumentState state(SharedArena(), 5);
  const ContainerIdx cues = state.arena().register_container(ContainerID::root("cues", ContainerType::list()));
  auto batch_of = [&](ListRawDiff diff, Counter at) {
    DocumentDiff batch;
    batch.new_version = Frontiers::from_id(ID{5, at});
    batch.diffs.push_back(ContainerDiff{cues, std::move(diff)});
    return batch;
  };
  const std::uint64_t start = state.compaction_book().access_epoch;
  ASSERT_TRUE(state.apply_diff(batch_of(ListRawDiff{ListRawItem::insert({KelmValue(1)}, IdFull{5, 0, 0})}, 0)).ok());
  EXPECT_EQ(state.compaction_book().access_epoch, start + 1);
  ASSERT_FALSE(state.apply_diff(batch_of(ListRawDiff{ListRawItem::retain(4)}, 1)).ok());
  EXPECT_EQ(state.compaction_book().access_epoch, start + 1);
  ASSERT_TRUE(state.start_txn().ok());
  EXPECT_EQ(state.compaction_book().access_epoch, start + 2);
  ASSERT_FALSE(state.apply_diff(batch_of(ListRawDiff{ListRawItem::retain(1)}, 1)).ok());
  EXPECT_EQ(state.compaction_book().access_epoch, start + 2);
}

// With the record on, every container a batch applies to is noted once: the first inline, the
// others in the set; a container passed over is not.
TEST(ApplyDiff, TheChangedContainerRecordNotesEachAppliedContainerOnce) {
  DocumentState state(SharedArena(), 5);
  const ContainerIdx show = state.arena().register_container(ContainerID::root("show", ContainerType::map()));
  const ContainerIdx cast = state.arena().register_container(ContainerID::root("cast", ContainerType::map()));
  const ContainerIdx lost = state.arena().register_container(ContainerID::normal(7, 3, ContainerType::map()));
  auto batch_of = [](std::vector<ContainerIdx> targets, Counter at) {
    DocumentDiff batch;
    batch.new_version = Frontiers::from_id(ID{7, at});
    for (ContainerIdx idx : targets) {
      MapDelta set;
      set.emplace("k", MapValue{KelmValue(at), static_cast<Lamport>(at), 7});
      batch.diffs.push_back(ContainerDiff{idx, std::move(set), DiffApplyMode::Import});
    }
    return batch;
  };
  DiagnosticSink previous = set_diagnostic_sink([](const DiagnosticEvent&) {});
  // Off: nothing noted.
  ASSERT_TRUE(state.apply_diff(batch_of({show}, 1)).ok());
  EXPECT_TRUE(state.take_changed_by_apply().empty());
  state.set_record_changed(true);
  ASSERT_TRUE(state.apply_diff(batch_of({show, cast, lost}, 2)).ok());
  ASSERT_TRUE(state.apply_diff(batch_of({show}, 3)).ok());
  set_diagnostic_sink(std::move(previous));
  ChangedContainers changed = state.take_changed_by_apply();
  EXPECT_EQ(changed.first(), std::optional<ContainerIdx>(show));
  EXPECT_EQ(changed.others(), std::unordered_set<ContainerIdx>{cast});
  EXPECT_FALSE(changed.contains(lost));
  EXPECT_TRUE(state.take_changed_by_apply().empty());
}

// Emptied after each transaction, the set keeps its room for the next one, unless that room is
// more than max(64, 4 x the entries it holds): a big transaction's room goes at the end of the
// next small one.
TEST(ApplyDiff, TheChangedContainerRecordGivesBackRoomFarBeyondItsEntries) {
  auto fill = [](ChangedContainers& changed, std::uint32_t count) {
    for (std::uint32_t i = 0; i <= count; ++i) changed.note(ContainerIdx::from_u32(i));
  };
  ChangedContainers changed;
  fill(changed, 2000);
  const std::size_t big_room = changed.room();
  ASSERT_GE(big_room, 2000u);
  changed.reset();
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(changed.room(), big_room);
  fill(changed, 10);
  changed.reset();
  EXPECT_LT(changed.room(), 64u);
  // Room of at most 64 is kept whatever the entries.
  fill(changed, 40);
  const std::size_t small_room = changed.room();
  changed.reset();
  fill(changed, 1);
  changed.reset();
  EXPECT_EQ(changed.room(), small_room);
}

}  // namespace
}  // namespace kelm
