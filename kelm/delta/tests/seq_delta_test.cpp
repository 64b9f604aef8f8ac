/*
 * Checks the normal form a list delta is brought into, the composition of two deltas, taking
 * entries off a stack and splitting an insert. The inserts in the tables are slices of one shared
 * four-value arena with written-out lamports and counters, so a wrong cut or join shows as an
 * unequal entry. The composition cases build their inputs through the same normalizing step as the
 * first test, so they rely on the form it checks.
 */
#include "kelm/delta/list_seq_delta.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kelm::seq_delta_test {
namespace {

using Entry = ListSeqDelta::Entry;

struct Fixture {
  std::shared_ptr<ValueArena> arena = std::make_shared<ValueArena>(
      ValueArena{KelmValue::string("a"), KelmValue::string("b"), KelmValue::string("c"), KelmValue::string("d")});
  // Covers the arena positions from start up to but not including end, under peer 1, with the id
  // of the first value. So ins(1, 2, 6, 11) is "b" and continues ins(0, 1, 5, 10): one value
  // further, lamport and counter are each one higher.
  Entry ins(std::uint32_t start, std::uint32_t end, Lamport lamport, Counter counter, bool from_move = false) const {
    return Entry::insert_run(SliceWithId{ValueSlice::range(arena, start, end), IdFull{1, lamport, counter}},
                             ListDeltaMeta{from_move});
  }
};

ListSeqDelta delta(std::vector<Entry> items) { return ListSeqDelta::from(std::move(items)); }
// The delta exactly as given, without the normal form of push.
std::vector<Entry> raw(const ListSeqDelta& d) { return d.items(); }

TEST(SeqDelta, PushKeepsTheNormalForm) {
  Fixture f;
  struct Case {
    const char* name;
    std::vector<Entry> pushed;
    std::vector<Entry> expected;
  };
  // Inserts join only where range, lamport, counter and attribute all continue, and each
  // stay-apart case breaks just one of these. Lamport 7 after a single value at 5 leaves a gap,
  // though counter 11 follows 10.
  const Case cases[] = {
      {"insert after delete goes first", {Entry::remove(2), f.ins(0, 1, 5, 10)}, {f.ins(0, 1, 5, 10), Entry::remove(2)}},
      {"continuing insert joins across the delete",
       {Entry::remove(2), f.ins(0, 1, 5, 10), f.ins(1, 2, 6, 11)},
       {f.ins(0, 2, 5, 10), Entry::remove(2)}},
      {"retains join", {Entry::retain(2), Entry::retain(3)}, {Entry::retain(5)}},
      {"deletes join", {Entry::remove(2), Entry::remove(3)}, {Entry::remove(5)}},
      {"insert after retain and delete", {Entry::retain(1), Entry::remove(1), f.ins(0, 1, 5, 10)},
       {Entry::retain(1), f.ins(0, 1, 5, 10), Entry::remove(1)}},
      {"ids that do not continue stay apart", {f.ins(0, 1, 5, 10), f.ins(1, 2, 7, 11)},
       {f.ins(0, 1, 5, 10), f.ins(1, 2, 7, 11)}},
      {"ranges that do not continue stay apart", {f.ins(0, 1, 5, 10), f.ins(2, 3, 6, 11)},
       {f.ins(0, 1, 5, 10), f.ins(2, 3, 6, 11)}},
      {"different attributes stay apart", {f.ins(0, 1, 5, 10), f.ins(1, 2, 6, 11, true)},
       {f.ins(0, 1, 5, 10), f.ins(1, 2, 6, 11, true)}},
      {"retain after delete is appended", {Entry::remove(1), Entry::retain(1)}, {Entry::remove(1), Entry::retain(1)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raw(delta(c.pushed)), c.expected) << c.name;
  }
  // Single values never join.
  ListSeqDelta singles;
  // The ids continue, 0 and then 1, so only the kind of slice keeps the two entries apart.
  singles.push(Entry::insert_run(SliceWithId{ValueSlice::single(KelmValue::null()), IdFull{1, 0, 0}}));
  singles.push(Entry::insert_run(SliceWithId{ValueSlice::single(KelmValue::null()), IdFull{1, 1, 1}}));
  EXPECT_EQ(singles.items().size(), 2u);
}

TEST(SeqDelta, Compose) {
  Fixture f;
  struct Case {
    const char* name;
    std::vector<Entry> a, b, expected;
  };
  // The second delta counts positions in the result of the first. Deleting a value the first delta
  // inserted cancels the insert and leaves no delete behind. An insert at position 1 of a
  // two-value run cuts it, and the rest resumes at lamport 6 and counter 11.
  const Case cases[] = {
      {"insert a b, then delete the second", {f.ins(0, 2, 5, 10)}, {Entry::retain(1), Entry::remove(1)},
       {f.ins(0, 1, 5, 10)}},
      {"with the empty delta", {Entry::retain(1), f.ins(0, 2, 5, 10), Entry::remove(1)}, {},
       {Entry::retain(1), f.ins(0, 2, 5, 10), Entry::remove(1)}},
      {"empty with a delta", {}, {Entry::retain(2), f.ins(0, 1, 5, 10)}, {Entry::retain(2), f.ins(0, 1, 5, 10)}},
      {"short delta keeps the longer one's tail", {Entry::retain(1), Entry::remove(1)},
       {Entry::retain(4), Entry::remove(2)}, {Entry::retain(1), Entry::remove(1), Entry::retain(3), Entry::remove(2)}},
      {"b inserts inside a's insert", {f.ins(0, 2, 5, 10)}, {Entry::retain(1), f.ins(2, 3, 9, 20)},
       {f.ins(0, 1, 5, 10), f.ins(2, 3, 9, 20), f.ins(1, 2, 6, 11)}},
      {"a's delete passes before b's retain", {Entry::remove(2)}, {Entry::retain(1), Entry::remove(1)},
       {Entry::remove(2), Entry::retain(1), Entry::remove(1)}},
      {"b deletes all of a's insert", {Entry::retain(1), f.ins(0, 3, 5, 10)}, {Entry::retain(1), Entry::remove(3)},
       {Entry::retain(1)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raw(compose(delta(c.a), delta(c.b))), c.expected) << c.name;
  }
}

TEST(SeqDelta, TakeFromAnExhaustedDeltaRetains) {
  SeqDeltaStack<SliceWithId, ListDeltaMeta> stack(delta({Entry::remove(3)}));
  EXPECT_EQ(stack.take(2, 9), Entry::remove(2));
  // Five units are asked for but one is left of the three, so the entry is shorter than the
  // request. Once nothing is left, the length comes from the second argument, 9, and not from the
  // 5.
  EXPECT_EQ(stack.take(5, 9), Entry::remove(1));
  EXPECT_EQ(stack.take(5, 9), Entry::retain(9));
}

TEST(SeqDelta, SplitInsertAdvancesIds) {
  Fixture f;
  Entry e = f.ins(0, 4, 5, 10);
  // The front keeps the old id, while the rest moves on by one in range start, lamport and
  // counter. Three values remain, so a cut at 4 lies past the end.
  Entry front = e.split_front(1);
  EXPECT_EQ(front, f.ins(0, 1, 5, 10));
  EXPECT_EQ(e, f.ins(1, 4, 6, 11));
#if GTEST_HAS_DEATH_TEST
  // A cut past the end is a broken invariant, not a run whose start passes its end.
  EXPECT_DEATH(e.split_front(4), "assertion failed: from <= to && to <= self.len\\(\\)");
#endif
}

}  // namespace
}  // namespace kelm::seq_delta_test
