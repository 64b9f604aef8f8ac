// What a batch of differences does to containers the arena cannot place below a root.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kelm
