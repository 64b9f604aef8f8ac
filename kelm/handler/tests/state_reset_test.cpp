// The state's side of loading a snapshot: whether it may take one, the reset after a failed
// load, and its whole content as differences from empty containers.
#include <gtest/gtest.h>

#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

struct ResetFixture : ::testing::Test {
  DocCoreRef doc = DocCore::create(3);
  // `H` must be the handler kind of `type`: the pointer from get_if is dereferenced without a
  // check.
  template <class H>
  H root(std::string_view name, ContainerType type) {
    return *handler_for(doc, ContainerID::root(name, type)).get_if<H>();
  }
  DocumentState& state() { return doc->doc_state_locked(); }
};

TEST_F(ResetFixture, OnlyAnEmptyStateOutsideATransactionTakesASnapshot) {
  EXPECT_TRUE(state().can_import_snapshot().ok());
  {
    // The scope matters: the transaction ends with it, and the increment made inside is what
    // leaves the state non-empty for the next check. While it is open, the import is refused
    // though nothing has been edited yet.
    auto t_held = Transaction::start(doc);
    Transaction& t = *t_held;
    auto in_txn = state().can_import_snapshot();
    ASSERT_FALSE(in_txn.ok());
    EXPECT_EQ(in_txn.error().kind(), KelmErrorKind::ImportWhenInTxn);
    ASSERT_TRUE(root<CounterHandler>("standbys", ContainerType::counter()).increment(&t, 1).ok());
  }
  auto holding = state().can_import_snapshot();
  ASSERT_FALSE(holding.ok());
  EXPECT_NE(holding.error().to_string().find("State is not empty, cannot import snapshot directly"),
            std::string::npos);
  // Reset, it takes one again and shows nothing.
  state().reset_state();
  EXPECT_TRUE(state().can_import_snapshot().ok());
  EXPECT_TRUE(state().frontiers().is_empty());
  EXPECT_TRUE(state().container_indexes().empty());
  EXPECT_FALSE(state().in_txn());
}

TEST_F(ResetFixture, TreeSettingsReachTreesOnlyInTheirOrder) {
  TreeHandler outline = root<TreeHandler>("outline", ContainerType::tree());
  MapHandler show = root<MapHandler>("show", ContainerType::map());
  state().apply_tree_settings({});
  const ContainerIdx tree = *outline.idx();
  // Refers to the live state, so the checks below see each new setting without another lookup.
  const TreeState& held = std::get<TreeState>(**state().state_for_read(tree));
  EXPECT_TRUE(held.fractional_index_enabled());
  // A setting names its container by index; one that names a map is passed over and the map state
  // stays a map.
  state().apply_tree_settings({{tree, false, 0}, {*show.idx(), false, 0}});
  EXPECT_FALSE(held.fractional_index_enabled());
  EXPECT_TRUE(std::holds_alternative<MapState>(**state().state_for_read(*show.idx())));
  // The last setting of a tree stands.
  state().apply_tree_settings({{tree, true, 4}, {tree, true, 2}});
  EXPECT_TRUE(held.fractional_index_enabled());
  // Jitter 4 comes first and 2 second, so 2 is left.
  EXPECT_EQ(held.jitter(), 2u);
}

TEST_F(ResetFixture, WholeStateDiffsGiveEveryHeldContainerInIndexOrder) {
  // Nothing is held yet, so there is nothing to report.
  EXPECT_TRUE(state().whole_state_diffs()->empty());
  ListHandler cues = root<ListHandler>("cues", ContainerType::list());
  CounterHandler count = root<CounterHandler>("standbys", ContainerType::counter());
  TextHandler notes = root<TextHandler>("notes", ContainerType::text());
  {
    auto t_held = Transaction::start(doc);
    Transaction& t = *t_held;
    ASSERT_TRUE(cues.insert(&t, 0, KelmValue(1)).ok());
    // Inserting and deleting the item leaves the list held but empty, so below it still has its
    // place among the three diffs, with an empty diff.
    ASSERT_TRUE(cues.delete_range(&t, 0, 1).ok());
    ASSERT_TRUE(count.increment(&t, 2.5).ok());
    ASSERT_TRUE(notes.insert(&t, 0, "Act one").ok());
    ASSERT_TRUE(notes.mark(&t, 0, 3, "bold", KelmValue(true)).ok());
  }
  auto diffs = state().whole_state_diffs();
  ASSERT_TRUE(diffs.ok());
  ASSERT_EQ(diffs->size(), 3u);
  EXPECT_EQ((*diffs)[0].first, *cues.idx());
  EXPECT_TRUE(external_diff_is_empty((*diffs)[0].second));
  EXPECT_EQ(std::get<CounterDiff>((*diffs)[1].second).delta, 2.5);
  // The text comes whole with its marks, as inserts into an empty text.
  const auto& items = std::get<TextDelta>((*diffs)[2].second).items();
  // The mark covers 0 to 3, so the text comes as two inserts, "Act" bold and " one" plain.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::string(items[0].value.bytes()), "Act");
  EXPECT_EQ(items[0].attr.styles.at("bold"), KelmValue(true));
  EXPECT_EQ(std::string(items[1].value.bytes()), " one");
  EXPECT_TRUE(items[1].attr.styles.empty());
}

}  // namespace
}  // namespace kelm
