/*
 * Checks how a rich-text state takes local ops and differences, in its source form (a plain run of
 * elements) and in its loaded form (with the rope). A difference is first tested with
 * check_text_diff, then applied either plainly or with an event as the result. An undo journal has
 * to be recorded before the difference is applied, as it keeps the elements that are about to go.
 * Positions in differences count entities, where a style anchor takes one place just like a
 * character.
 */
#include "kelm/container/richtext/state/richtext_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/container/richtext/state/tests/richtext_test_support.hpp"

namespace kelm::richtext_state_test {
namespace {

using test::chunk;

// One chunk by peer 1 from counter 0, left in the source form. Tests that need the rope call
// load() themselves. Later ops by peer 1 go on from the text's length, such as counter 2 after
// "ab".
RichtextState source_of(std::string_view text) {
  RichtextState state = RichtextState::from_source({});
  state.push(RichtextElement{chunk(text, IdFull{1, 0, 0})});
  return state;
}

ChunkDelta delta(std::initializer_list<ChunkDeltaItem> items) {
  ChunkDelta d;
  for (const auto& item : items) d.append_item(item);
  return d;
}
ChunkDeltaItem retain(std::uint64_t n) { return ChunkDeltaItem::retain(n); }
// With del above zero this is one item that both inserts the text and removes del units of the old
// state at the same place.
ChunkDeltaItem insert(std::string_view text, IdFull id, std::uint64_t del = 0) {
  return ChunkDeltaItem::replace(ChunkValue::text(chunk(text, id)), NoAttr{}, del);
}
ChunkDeltaItem remove(std::uint64_t n) { return ChunkDeltaItem::deletion(n); }

TEST(RichtextState, ChunkDeltaItemsHaveTheirDebugForms) {
  const ChunkDeltaItem text = ChunkDeltaItem::replace(ChunkValue::text(chunk("ab", IdFull{1, 0, 0})), NoAttr{}, 1);
  EXPECT_EQ(debug_form(text).plain(), "Replace { value: Text(TextChunk { text: \"ab\", unicode_len: 2, utf16_len: 2, id: "
                                      "IdFull { peer: 1, lamport: 0, counter: 0 } }), attr: (), delete: 1 }");
  EXPECT_EQ(debug_form(ChunkDeltaItem::retain(2)).plain(), "Retain { len: 2, attr: () }");
  // A pure deletion is a Replace without a value, not a kind of its own.
  EXPECT_EQ(debug_form(ChunkDeltaItem::deletion(3)).plain(), "Replace { value: None, attr: (), delete: 3 }");
}

TEST(RichtextState, AppendsKeepTheSourceForm) {
  RichtextState ab = source_of("ab");
  // retain(2) covers all of "ab", so the insert lands at the end and can be pushed onto the source
  // elements. After retain(1), below, it lands in the middle, which needs the rope and loads the
  // state.
  ab.apply_diff(delta({retain(2), insert("c", IdFull{2, 0, 0})}));
  EXPECT_FALSE(ab.is_loaded());
  EXPECT_EQ(ab.len_entity(), 3u);
  EXPECT_EQ(ab.to_string(), "abc");

  RichtextState middle = source_of("ab");
  middle.apply_diff(delta({retain(1), insert("c", IdFull{2, 0, 0})}));
  EXPECT_TRUE(middle.is_loaded());
  EXPECT_EQ(middle.to_string(), "acb");

  RichtextState typed = source_of("ab");
  typed.apply_local_op(IdFull{1, 2, 2}, test::insert_text("c", 2));
  EXPECT_FALSE(typed.is_loaded());
  typed.apply_local_op(IdFull{1, 3, 3}, test::insert_text("d", 0));
  EXPECT_TRUE(typed.is_loaded());
  EXPECT_EQ(typed.to_string(), "dabc");
}

TEST(RichtextState, DiffChecksNameWhatDoesNotFit) {
  RichtextState abc = source_of("abc");
  struct Case {
    ChunkDelta diff;
    std::string text;
  };
  // Positions are counted in the text as it grows. In the last case "xy" at the front makes the
  // length 3 + 2 = 5, and the retain then reaches 2 + 4 = 6. In the second, deleting 2 from
  // position 2 would need 4 units where there are 3.
  const std::vector<Case> cases = {
      {delta({retain(5)}), "text diff retains 5 items but state only has 3"},
      {delta({retain(2), remove(2)}), "text diff deletes 2 at 2 but state only has 3"},
      {delta({retain(3), insert("xy", IdFull{2, 0, 0})}), ""},
      {delta({insert("xy", IdFull{2, 0, 0}), retain(3)}), ""},
      {delta({insert("xy", IdFull{2, 0, 0}), retain(4)}), "text diff retains 6 items but state only has 5"},
  };
  for (const auto& c : cases) {
    auto checked = abc.check_text_diff(c.diff);
    if (c.text.empty()) {
      EXPECT_TRUE(checked.ok());
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().to_string(), "Decode error: (" + c.text + ")");
    }
  }
  // The check must not load the state, whether it accepts or refuses.
  EXPECT_FALSE(abc.is_loaded());
}

TEST(RichtextState, IdsASnapshotCannotCarryAreRefusedBeforeApplying) {
  RichtextState abc = source_of("abc");
  const Lamport top = INT32_MAX;
  auto late = test::style("bold", KelmValue(true), 0x84, IdFull{2, top, 0});
  struct Case {
    ChunkDelta diff;
    bool ok;
  };
  // The last id of an insert counts, not the first. From top - 1, "xy" ends exactly at INT32_MAX
  // and passes, while "xyz" would end one past it. The same limit holds for counters. The anchor
  // is refused at lamport top because its mark's end needs the next one.
  const std::vector<Case> cases = {
      {delta({insert("xy", IdFull{2, top - 1, 0})}), true},
      {delta({insert("xyz", IdFull{2, top - 1, 0})}), false},
      {delta({retain(3), insert("xy", IdFull{2, 0, INT32_MAX - 1})}), true},
      {delta({retain(3), insert("xyz", IdFull{2, 0, INT32_MAX - 1})}), false},
      {delta({insert("x", IdFull{2, 0x80000000u, 0})}), false},
      {delta({ChunkDeltaItem::replace(ChunkValue::anchor(late, AnchorType::Start))}), false},
  };
  for (const auto& c : cases) {
    auto checked = abc.check_text_diff(c.diff);
    EXPECT_EQ(checked.ok(), c.ok);
    if (!checked.ok()) {
      EXPECT_EQ(checked.error().kind(), KelmErrorKind::DecodeError);
      continue;
    }
    // What the check lets through is what a snapshot carries.
    RichtextState copy = source_of("abc");
    // Each case gets a fresh copy, so abc stays at three units for the checks that follow.
    copy.apply_diff(c.diff);
    Bytes body;
    encode_richtext_body(copy, body);
    EXPECT_TRUE(decode_richtext_body(body).ok());
  }
}

TEST(RichtextState, JournalUndoesADifference) {
  RichtextState abc = source_of("abc");
  ChunkDelta diff = delta({retain(1), insert("xy", IdFull{2, 0, 0}, 1)});
  // The deletion is entered ahead of the insertion, and undoing goes from back to front: "axyc"
  // loses 2 units at 1 and gives "ac", then "b" returns at 1. From front to back, "b" would go in
  // first and the removal would then take "bx".
  TextJournal journal = abc.record_text_journal(diff);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].kind, TextJournalItem::Kind::Reinsert);
  EXPECT_EQ(journal[0].pos, 1u);
  ASSERT_EQ(journal[0].removed.size(), 1u);
  EXPECT_EQ(journal[0].removed[0].text().bytes(), "b");
  EXPECT_EQ(journal[1].kind, TextJournalItem::Kind::Remove);
  EXPECT_EQ(journal[1].pos, 1u);
  EXPECT_EQ(journal[1].len, 2u);
  abc.apply_diff(diff);
  EXPECT_EQ(abc.to_string(), "axyc");
  abc.revert_text_journal(journal);
  EXPECT_EQ(abc.to_string(), "abc");
  // describe prints one entry per element with its ids, so this also demands that the three pieces
  // have joined into a single chunk again.
  EXPECT_EQ(test::describe(abc), test::describe(source_of("abc")));
}

TEST(RichtextState, BackwardDeleteRemovesTheUnitsBeforeThePosition) {
  RichtextState s = source_of("0123456");
  ListDelete del;
  // A negative length runs backwards and includes the unit at pos: 5 and -2 remove the units 5 and
  // 4.
  del.span.pos = 5;
  del.span.signed_len = -2;
  s.apply_local_op(IdFull{1, 9, 9}, del);
  EXPECT_EQ(s.to_string(), "01236");
}

TEST(RichtextState, EmptyInsertsNeitherMoveNorShow) {
  RichtextState s = source_of("ab");
  s.load();
  ChunkDelta diff;
  diff.append_retain(1);
  // Pushing onto the tree directly keeps the empty insert in the difference as an item of its own.
  // It must neither shift the place of "x" nor leave an item in the event.
  diff.tree().push_back(insert("", IdFull{2, 0, 0}));
  diff.tree().push_back(insert("x", IdFull{3, 0, 0}));
  TextDelta event = s.apply_diff_and_convert(diff);
  EXPECT_EQ(s.to_string(), "axb");
  auto items = event.items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].is_retain());
  EXPECT_EQ(items[0].len, 1u);
  EXPECT_EQ(items[1].value.bytes(), "x");
}

TEST(RichtextState, RebuildThresholds) {
  // 256 one-character inserts with a total delta length of 8447 or less.
  struct Case {
    std::uint64_t nodes;
    bool rebuild;
  };
  // The node count has a limit on both sides, and both ends belong to the range: 16 and 320
  // rebuild, 15 and 321 do not. The checks below step one past the other two limits.
  for (const auto& c : {Case{15, false}, Case{16, true}, Case{100, true}, Case{320, true}, Case{321, false}}) {
    EXPECT_EQ(richtext_should_rebuild(256, 8447, c.nodes), c.rebuild) << c.nodes;
  }
  EXPECT_FALSE(richtext_should_rebuild(256, 8448, 100));
  EXPECT_FALSE(richtext_should_rebuild(255, 300, 100));
}

TEST(RichtextState, RebuildAndIncrementalPathsAgree) {
  auto text = std::string(400, 'a');
  ChunkDelta diff;
  // Each round keeps one "a" and puts a "b" behind it, so 300 rounds over 300 characters give "ab"
  // 300 times.
  for (int i = 0; i < 300; ++i) {
    diff.append_retain(1);
    diff.append_item(insert("b", IdFull{2, std::uint32_t(i), i}));
  }
  RichtextState small = source_of(text.substr(0, 300));
  small.load();
  RichtextState big = source_of(text.substr(0, 300));
  big.load();
  // Typing "z" and deleting it again leaves the same text but a different editing history, so both
  // states must end up equal.
  big.apply_local_op(IdFull{1, 300, 300}, test::insert_text("z", 0));
  ListDelete del;
  del.span.pos = 0;
  del.span.signed_len = 1;
  big.apply_local_op(IdFull{1, 301, 301}, del);
  small.apply_diff(diff);
  big.apply_diff(diff);
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "ab";
  EXPECT_EQ(small.to_string(), expected);
  EXPECT_EQ(big.to_string(), expected);
}

TEST(RichtextState, MarkInsertedByADifferenceShowsAsAStyleRetain) {
  RichtextState s = source_of("abc");
  auto bold = test::style("bold", KelmValue(true), 0x84, IdFull{2, 5, 0});
  ChunkDelta diff;
  diff.append_retain(1);
  diff.append_item(ChunkDeltaItem::replace(ChunkValue::anchor(bold, AnchorType::Start)));
  diff.append_retain(1);
  diff.append_item(ChunkDeltaItem::replace(ChunkValue::anchor(bold, AnchorType::End)));
  ASSERT_TRUE(s.check_text_diff(diff).ok());
  // The anchors take places in the state but have no length in the event. It therefore holds a
  // plain retain over "a" and a styled one over "b", and stops there because nothing changes from
  // "c" on.
  TextDelta event = s.apply_diff_and_convert(diff);
  auto items = event.items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].len, 1u);
  EXPECT_TRUE(items[0].attr.is_empty());
  EXPECT_EQ(items[1].len, 1u);
  ASSERT_EQ(items[1].attr.styles.count("bold"), 1u);
  EXPECT_EQ(items[1].attr.styles.at("bold"), KelmValue(true));
  // Typing right after "b" stays inside the bold range (it expands after).
  auto at = s.rope().entity_index_for_text_insert(2, IndexKind::Unicode);
  // The entities are a, start, b, end, c. Index 3 lies before the end anchor; 4 would put the new
  // text outside the mark.
  EXPECT_EQ(at, 3u);
}

TEST(RichtextState, LocalMarksAndDeletesEditRopeAndStyles) {
  RichtextState s;
  s.apply_local_op(IdFull{1, 0, 0}, test::insert_text("hello", 0));
  s.apply_local_op(IdFull{1, 5, 5}, test::mark(1, 3, "bold", KelmValue(true), 0x84));
  // Five characters and the two anchors of the mark. The slice below counts in Unicode characters,
  // so 0 to 5 still spans the whole text.
  EXPECT_EQ(s.len_entity(), 7u);
  auto runs = s.rope().slice_delta(0, 5, IndexKind::Unicode);
  ASSERT_TRUE(runs.ok());
  ASSERT_EQ(runs->size(), 3u);
  EXPECT_EQ((*runs)[0].text, "h");
  EXPECT_EQ((*runs)[1].text, "el");
  EXPECT_EQ((*runs)[1].styles.count("bold"), 1u);
  EXPECT_EQ((*runs)[2].text, "lo");
}

}  // namespace
}  // namespace kelm::richtext_state_test
