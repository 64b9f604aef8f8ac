/*
 * Exercises the state through its diff modes, local writes and the journal. The helpers shorten
 * values and entries, and each test looks at both the events returned and the state left behind,
 * since the two can differ: a checkout may change a clock without emitting anything.
 */
#include "kelm/container/map/map_state.hpp"

#include <gtest/gtest.h>

namespace kelm::map_state_test {
namespace {

KelmValue num(int i) { return KelmValue(std::int64_t{i}); }
MapValue mv(std::optional<KelmValue> v, Lamport lamp, PeerID peer) { return MapValue{std::move(v), lamp, peer}; }
KelmValue child(Counter c) { return KelmValue::container(ContainerID::normal(ID{3, c}, ContainerType::list())); }

TEST(MapState, ImportsResolveByLamportThenPeer) {
  MapState s;
  s.apply_diff({{"a", mv(num(1), 5, 2)}}, DiffApplyMode::Import);
  struct Row {
    Lamport lamp;
    PeerID peer;
    int value;
    bool emitted;
    int stored;
  };
  // Rows build on each other: each meets the entry left by the row before. The first three face
  // the clock (5, 2), and the last faces the same pair as rewritten by the third.
  const Row rows[] = {
      {4, 9, 10, false, 1},  // older write loses
      {5, 1, 11, false, 1},  // same lamport, smaller peer loses
      {5, 2, 12, true, 12},  // equal pair is applied again
      {6, 1, 13, true, 13},
  };
  for (const Row& r : rows) {
    auto out = s.apply_diff_and_convert({{"a", mv(num(r.value), r.lamp, r.peer)}}, DiffApplyMode::Import);
    EXPECT_EQ(out.count("a") == 1, r.emitted) << r.value;
    EXPECT_EQ(*s.get("a"), num(r.stored));
  }
  // A winning delete leaves a tombstone.
  s.apply_diff({{"a", mv(std::nullopt, 7, 1)}}, DiffApplyMode::Import);
  // The deletion at (7, 1) beats the stored (6, 1), so the value is gone while the entry remains.
  EXPECT_EQ(s.get("a"), nullptr);
  EXPECT_EQ(s.present_len(), 0u);
  EXPECT_TRUE(s.to_value().as_map().empty());
  // Unlike to_value, the diff still lists the deleted key, with the peer and Lamport time of the
  // deletion.
  auto diff = s.to_diff();
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_FALSE(diff["a"].value.has_value());
  EXPECT_EQ(diff["a"].idlp, (IdLp{1, 7}));
}

TEST(MapState, CheckoutEmitsOnlyChangesAndDropsNamedKeys) {
  MapState s;
  s.apply_diff({{"k", mv(num(1), 1, 1)}}, DiffApplyMode::Linear);
  // Same value with a new clock: no event is due, but the entry must still move to Lamport time 9.
  auto same = s.apply_diff_and_convert({{"k", mv(num(1), 9, 4)}}, DiffApplyMode::Checkout);
  EXPECT_TRUE(same.empty());
  EXPECT_EQ(s.entry("k")->lamp, 9u);
  auto gone = s.apply_diff_and_convert({{"k", std::nullopt}}, DiffApplyMode::Checkout);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone["k"].idlp, (IdLp{0, 0xFFFFFFFFu}));
  // A key dropped by checkout leaves no deletion mark, so the entry count falls to 0.
  EXPECT_EQ(s.entry_count(), 0u);
}

TEST(MapState, LocalOverwritesReportRemovedChildren) {
  MapState s;
  EXPECT_TRUE(s.apply_local_set("c", child(1), IdLp{1, 1}).empty());
  EXPECT_EQ(s.key_of_child(child(1).as_container()), std::optional<std::string>("c"));
  // Overwriting the child with a number reports it as removed and clears its index row.
  auto removed = s.apply_local_set("c", num(3), IdLp{1, 2});
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0], child(1).as_container());
  EXPECT_FALSE(s.key_of_child(child(1).as_container()).has_value());
  // The value replaced here is the number 3, so there is no child to report.
  EXPECT_TRUE(s.apply_local_set("c", num(4), IdLp{1, 3}).empty());
}

TEST(MapState, JournalUndoRestoresAddedChangedAndDeletedKeys) {
  MapState s;
  for (int i = 0; i < 5; ++i) s.insert(std::string(1, static_cast<char>('a' + i)), mv(num(i), 1, 1));
  s.insert("z", mv(child(7), 1, 1));
  // Covers a changed value, a deletion, an added key and an overwritten child. All use Lamport
  // time 2 against the stored 1, so the import skips none of them.
  MapDelta diff = {{"a", mv(num(100), 2, 1)}, {"b", mv(std::nullopt, 2, 1)}, {"new", mv(num(5), 2, 1)},
                   {"z", mv(num(0), 2, 1)}};
  KelmValue before = s.to_value();
  // Taken before the diff is applied, while the store still holds the old entries.
  MapJournalEntry journal = s.journal_entry(diff);
  s.apply_diff(diff, DiffApplyMode::Import);
  EXPECT_NE(s.to_value(), before);
  s.undo_journal_entry(journal);
  EXPECT_EQ(s.to_value(), before);
  // Five letters plus z make 6, which shows that the added key was removed outright and not left
  // as a deletion mark.
  EXPECT_EQ(s.entry_count(), 6u);
  EXPECT_EQ(s.present_len(), 6u);
  // The container under z is back.
  EXPECT_EQ(s.child_containers().size(), 1u);
  // Keys walk in unsigned byte order.
  s.insert("\xC3\xA9", mv(num(1), 1, 1));
  std::string last;
  // Each visit overwrites last, so it ends up holding the final key of the walk.
  s.for_each_entry([&](const InternalString& key, const MapValue&) { last = key.str(); });
  EXPECT_EQ(last, "\xC3\xA9");
}

}  // namespace
}  // namespace kelm::map_state_test
