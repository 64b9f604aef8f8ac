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

}  // namespace
}  // namespace kelm
