/*
 * Pins down four helpers by worked numbers: a size estimate, the removal of pending nodes inside a
 * span, the merging of adjacent rope entries, and the reset of a two-form state. The estimate
 * returns a number, while the other three change their argument in place, so those tests compare
 * the argument after the call. Small builders fill in the fields a case does not vary, and the two
 * table tests run every row through the same checks. No state is shared between tests.
 */
#include "kelm/oplog/service_routines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace kelm::service_routines_test {
namespace {

struct Record {
  std::optional<InternalString> name;
};
// The pointer leads into the record itself, so it holds only while the record lives and stays put;
// null stands for a record without a name.
const InternalString* name_of(const Record& r) { return r.name ? &*r.name : nullptr; }

std::uint64_t estimate(const KelmValue& value, const std::vector<Record>& records, std::uint64_t key_capacity,
                       const std::vector<Record>& keys, const UndoSharedCounts* shared) {
  return undo_item_estimated_size(value, records, key_capacity, keys, name_of, shared);
}

TEST(UndoItemEstimatedSize, WorkedExamples) {
  const KelmValue scalar(3);
  const UndoSharedCounts one{1, 0}, four{4, 0}, none_c{0, 5}, huge{1, ~0ULL};
  std::vector<Record> none;
  EXPECT_EQ(estimate(scalar, none, 0, none, nullptr), 96u);
  // Shared counts add at least 88: a first number of 0 or 1 gives 88 and 4 gives 120, while the
  // second number is added as it is.
  EXPECT_EQ(estimate(scalar, none, 0, none, &one), 184u);
  EXPECT_EQ(estimate(scalar, none, 0, none, &four), 216u);
  EXPECT_EQ(estimate(scalar, none, 0, none, &none_c), 96u + 88 + 5);
  // Four reserved record slots, two records, one with a ten-byte name: 320 + 24 + 34.
  std::vector<Record> records;
  records.reserve(4);
  records.push_back(Record{});
  records.push_back(Record{InternalString("cue_number")});
  // reserve may allocate more than asked, and the 320 below counts capacity (4 * 80), not size, so
  // any other capacity would spoil the sum.
  ASSERT_EQ(records.capacity(), 4u);
  EXPECT_EQ(estimate(scalar, records, 0, none, nullptr), 96u + 378);
  // Key set: 32 per slot it can hold, 24 per member plus its name.
  std::vector<Record> keys{Record{InternalString("k")}, Record{}};
  EXPECT_EQ(estimate(scalar, none, 8, keys, nullptr), 96u + 256 + 25 + 24);
  // A string value adds its bytes beyond the value record.
  const KelmValue text = KelmValue::string("abcd");
  // The base 96 already counts the 24 bytes of the value record, so they are taken off here.
  EXPECT_EQ(estimate(text, none, 0, none, nullptr), 96u + estimate_value_size(text) - 24);
  // Saturating.
  EXPECT_EQ(estimate(scalar, none, 0, none, &huge), ~0ULL);
}

DagNodePtr node(PeerID peer, Counter cnt, std::uint32_t len) {
  auto n = std::make_shared<DagNode>();
  n->peer = peer;
  n->cnt = cnt;
  n->len = len;
  return n;
}

TEST(RemoveNodesEndingInSpan, CoveredNodesOfThePeerGoInOrder) {
  std::vector<DagNodePtr> pending{node(1, 0, 5), node(2, 0, 3), node(1, 10, 3), node(1, 11, 1), node(3, 4, 1)};
  // Shared pointers compare by address, so this list must be copied out before the call shrinks
  // pending.
  std::vector<DagNodePtr> kept{pending[1], pending[2], pending[4]};
  // Taken (1, 0, 12): last counters 4 and 11 lie in [0, 12); 12 does not; other peers stay.
  EXPECT_TRUE(remove_nodes_ending_in_span(pending, *node(1, 0, 12)));
  EXPECT_EQ(pending, kept);
  // The remaining node of peer 1 ends at counter 12, just below [13, 15), so nothing is taken and
  // the result is false.
  EXPECT_FALSE(remove_nodes_ending_in_span(pending, *node(1, 13, 2)));
  EXPECT_EQ(pending, kept);
  std::vector<DagNodePtr> none;
  EXPECT_FALSE(remove_nodes_ending_in_span(none, *node(1, 0, 1)));
}

RopeDiffEntry entry(Counter start, Counter end, std::uint32_t k1 = 0) {
  return RopeDiffEntry{0, k1, 7, start, end, 1, std::nullopt};
}

TEST(MergeAdjacentRopeEntries, Table) {
  struct Row {
    const char* name;
    std::vector<RopeDiffEntry> in, out;
  };
  // Both variants start at 3, where entry(0, 3) ends, so only the changed field can stop the
  // merge.
  RopeDiffEntry flagged = entry(3, 5);
  flagged.flag = true;
  RopeDiffEntry other_peer = entry(3, 5);
  other_peer.peer = 8;
  for (const Row& row : std::vector<Row>{
           {"empty", {}, {}},
           {"single", {entry(0, 3)}, {entry(0, 3)}},
           {"continuing ranges", {entry(0, 3), entry(3, 5)}, {entry(0, 5)}},
           {"a gap", {entry(0, 3), entry(4, 5)}, {entry(0, 3), entry(4, 5)}},
           {"other keys", {entry(0, 3, 0), entry(3, 5, 1)}, {entry(0, 3, 0), entry(3, 5, 1)}},
           {"other flags", {entry(0, 3), flagged}, {entry(0, 3), flagged}},
           {"other peers", {entry(0, 3), other_peer}, {entry(0, 3), other_peer}},
           {"three in a run", {entry(0, 1), entry(1, 2), entry(2, 6)}, {entry(0, 6)}},
           // A backward follower [3, 5) written (4, 2) continues (0, 3).
           {"backward follower", {entry(0, 3), entry(4, 2)}, {entry(0, 5)}},
           // A single backward id (3, 2) ends at 4.
           {"single backward first", {entry(3, 2), entry(4, 6)}, {entry(3, 6)}},
           // A longer backward run keeps its own ids.
           {"longer backward first", {entry(5, 2), entry(6, 8)}, {entry(5, 2), entry(6, 8)}},
       }) {
    std::vector<RopeDiffEntry> entries = row.in;
    merge_adjacent_rope_entries(entries);
    EXPECT_EQ(entries, row.out) << row.name;
  }
}

TEST(ResetCalcStateForMode, Table) {
  using State = std::optional<TwoFormCalcState<int>>;
  using Form = TwoFormCalcState<int>::Form;
  struct Row {
    State before;
    std::uint8_t mode;
    State after;
  };
  // Starts with entries so that a reset to the same form, as in mode 3, still shows that they are
  // dropped.
  const State first_with_entries = TwoFormCalcState<int>{Form::First, {1, 2}};
  for (const Row& row : std::vector<Row>{
           {std::nullopt, 1, std::nullopt},
           {std::nullopt, 0, std::nullopt},
           {first_with_entries, 0, std::nullopt},
           {first_with_entries, 2, TwoFormCalcState<int>{Form::Second, {}}},
           {first_with_entries, 3, TwoFormCalcState<int>{Form::First, {}}},
           {std::nullopt, 3, TwoFormCalcState<int>{Form::First, {}}},
       }) {
    State state = row.before;
    reset_calc_state_for_mode(state, row.mode);
    // Must be an ASSERT: row.after is dereferenced below once state holds a value.
    ASSERT_EQ(state.has_value(), row.after.has_value());
    if (state) {
      EXPECT_EQ(state->form, row.after->form);
      EXPECT_TRUE(state->entries.empty());
    }
  }
}

}  // namespace
}  // namespace kelm::service_routines_test
