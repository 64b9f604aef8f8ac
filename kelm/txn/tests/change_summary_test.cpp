// The change summary's records as a transaction pushes them: runs of inserts stay one inline
// record, anything else starts the record list, and a summary that is off keeps nothing.
#include <gtest/gtest.h>

#include "kelm/txn/change_summary.hpp"

namespace kelm::change_summary_test {
namespace {

// The indexes are made from parts and belong to no document, as these tests handle records alone.
const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 1);
const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::list(), 2);

// Checks both forms of the state: a single inline run, or a list whose last run may still grow.
TEST(ChangeSummary, InsertRunsStayInlineAndOtherRecordsStartTheList) {
  struct Case {
    const char* name;
    std::vector<ChangeSummaryRecord> pushed;
    ChangeSummaryState::Kind kind;
    std::optional<CompactInsert> compact;     // Compact: the inline run
    std::vector<CompactInsert> record_runs;   // Records: the inline runs in the list, in order
    std::size_t records = 0;
  };
  // A run grows when the next insert is in the same container and lands anywhere from its start to
  // its end, both included. {3, 5} ends at 8, so 8 continues it and makes {3, 7}; 4 lies inside
  // and makes {3, 8}; 2 lies before the start and opens a second record. The insert into kList at
  // 2 would fit the text run's end, but the container differs. In the last case 4294967295 + 1
  // does not fit 32 bits, so the run stays as it is.
  const Case cases[] = {
      {"5 at 3, 2 at the run's end, 1 inside it: one run {3, 8}",
       {CompactInsert{kText, 3, 5}, CompactInsert{kText, 8, 2}, CompactInsert{kText, 4, 1}},
       ChangeSummaryState::Kind::Compact, CompactInsert{kText, 3, 8}, {}, 0},
      {"an insert before the run starts a second record",
       {CompactInsert{kText, 3, 5}, CompactInsert{kText, 8, 2}, CompactInsert{kText, 4, 1}, CompactInsert{kText, 2, 1}},
       ChangeSummaryState::Kind::Records, std::nullopt, {{kText, 3, 8}, {kText, 2, 1}}, 2},
      {"another container starts a second record",
       {CompactInsert{kText, 0, 2}, CompactInsert{kList, 2, 1}},
       ChangeSummaryState::Kind::Records, std::nullopt, {{kText, 0, 2}, {kList, 2, 1}}, 2},
      {"the list's last run still grows",
       {CompactInsert{kText, 0, 2}, CompactInsert{kList, 0, 1}, CompactInsert{kList, 1, 4}},
       ChangeSummaryState::Kind::Records, std::nullopt, {{kText, 0, 2}, {kList, 0, 5}}, 2},
      {"a counter record first: Records at once",
       {CounterRecord{kList, 1.5}, CompactInsert{kText, 0, 1}},
       ChangeSummaryState::Kind::Records, std::nullopt, {{kText, 0, 1}}, 2},
      {"a run whose length would pass 32 bits is not extended",
       {CompactInsert{kText, 0, 0xFFFFFFFFu}, CompactInsert{kText, 1, 1}},
       ChangeSummaryState::Kind::Records, std::nullopt, {{kText, 0, 0xFFFFFFFFu}, {kText, 1, 1}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeSummaryState state = ChangeSummaryState::undecided();
    // Has to come before the pushes, since an undecided state ignores them.
    state.decide(true);
    for (const ChangeSummaryRecord& r : c.pushed) push_change_summary_record(state, r);
    EXPECT_EQ(state.kind(), c.kind);
    EXPECT_EQ(state.compact(), c.compact);
    EXPECT_EQ(state.records().size(), c.records);
    std::vector<CompactInsert> runs;
    std::uint64_t bytes = 0;
    // Visits the list only. With a single inline run the list is empty, so the sum is 0 and
    // bytes() is expected to be 0 too.
    for (const ChangeSummaryRecord& r : state.records()) {
      // Other kinds of record are skipped here, which is why the counter case expects two records
      // but one run.
      if (const auto* run = std::get_if<CompactInsert>(&r)) runs.push_back(*run);
      bytes += estimate_change_summary_record(r);
    }
    EXPECT_EQ(runs, c.record_runs);
    EXPECT_EQ(state.bytes(), bytes);
  }
}

TEST(ChangeSummary, OffAndUndecidedKeepNothingAndRecordsAreSizedByWhatTheyHold) {
  ChangeSummaryState state = ChangeSummaryState::undecided();
  // Dropped rather than held back until decide() is called: the state stays undecided.
  push_change_summary_record(state, CompactInsert{kText, 0, 1});
  EXPECT_EQ(state.kind(), ChangeSummaryState::Kind::Undecided);
  state.decide(false);  // the document keeps no summaries
  push_change_summary_record(state, CounterRecord{kList, 1});
  EXPECT_EQ(state.kind(), ChangeSummaryState::Kind::Off);
  EXPECT_TRUE(state.records().empty());
  ChangeSummaryState on = ChangeSummaryState::empty();
  push_change_summary_record(on, CounterRecord{kList, 1});
  // Turning off discards what was gathered, so the byte count returns to 0 along with the change
  // of kind.
  on.turn_off();  // a rollback
  EXPECT_EQ(on.kind(), ChangeSummaryState::Kind::Off);
  EXPECT_EQ(on.bytes(), 0u);
  // 248 for every record; a map record adds its key and what its value holds beyond its slot.
  EXPECT_EQ(estimate_change_summary_record(CompactInsert{kText, 0, 1}), 248u);
  EXPECT_EQ(estimate_change_summary_record(CounterRecord{kList, 2}), 248u);
  const Diff revert = Diff::counter(-2);
  const std::uint64_t with_key =
      estimate_change_summary_record(DiffRecord{kList, std::make_pair(InternalString("cue"), std::nullopt), revert});
  // "cue" adds its 3 bytes, and a deleted value adds nothing. The same revert diff is used on both
  // sides, so its own size cannot affect the comparison.
  EXPECT_EQ(with_key, estimate_change_summary_record(DiffRecord{kList, std::nullopt, revert}) + 3);
}

TEST(ChangeSummary, AnInsertRunIsTakenBackByDeletingItWhereItStands) {
  // Prints retains and deletes only; an insert, which a revert of inserted items should not
  // contain, would show up as "delete 0;" and fail the comparison.
  auto items_of = [](const Diff& d) {
    std::string out;
    auto describe = [&](const auto& delta) {
      for (const auto& item : delta.items()) {
        out += item.is_retain() ? "retain " + std::to_string(item.len) + ";" : "delete " + std::to_string(item.del) + ";";
      }
    };
    if (d.as_text()) describe(*d.as_text());
    if (d.as_list()) describe(*d.as_list());
    return out;
  };
  struct Case {
    ContainerType type;
    std::uint32_t pos, len;
    const char* items;
  };
  // An insert of 8 at 3 is undone by keeping 3 and deleting 8. At position 0 there is no retain,
  // and a length of 0 gives a diff without items.
  const Case cases[] = {{ContainerType::text(), 3, 8, "retain 3;delete 8;"},
                        {ContainerType::text(), 0, 2, "delete 2;"},
                        {ContainerType::list(), 4, 1, "retain 4;delete 1;"},
                        {ContainerType::list(), 0, 0, ""}};
  for (const Case& c : cases) {
    std::optional<Diff> back = compact_insert_revert(c.type, c.pos, c.len);
    // An empty run still returns a diff of the right kind, not nullopt, and a failure here stops
    // the test before the value is dereferenced.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->kind(), c.type == ContainerType::text() ? DiffKind::Text : DiffKind::List);
    EXPECT_EQ(items_of(*back), c.items);
  }
  // A map has no positions to delete from, so there is no revert to build for it.
  EXPECT_FALSE(compact_insert_revert(ContainerType::map(), 0, 1).has_value());
}

}  // namespace
}  // namespace kelm::change_summary_test
