/*
 * Encodes movable lists and decodes them again, pinning exact bytes for small states and
 * re-encoding decoded ones to show that nothing was lost. Body assembles a stored body from
 * explicit rows without checking them, which lets the tests state unusual or malformed records
 * directly. The refusal tests compare the full error text, so they also fix which check answers
 * first. Further tests cover large lists, whose ids compress to very little, and the state's own
 * journal.
 */
#include "kelm/container/movable_list/movable_list_state_codec.hpp"

#include <gtest/gtest.h>

#include "kelm/columnar/columns.hpp"
#include "kelm/state_codec/state_columns.hpp"
#include "kelm/state_codec/state_value_codec.hpp"

namespace kelm::movable_list_state_codec_test {
namespace {

KelmValue num(int i) { return KelmValue(std::int64_t{i}); }

Bytes encode(const MovableListState& s) {
  Bytes out;
  movable_list_state_encode(s, out);
  return out;
}

// An empty list still writes the sentinel row and its tables, so the body is not empty. The same
// bytes must decode to a list without items.
TEST(MovableListStateCodec, EmptyListHasItsExactBytes) {
  Bytes expected{0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x00, 0x02, 0x00, 0x01, 0x02, 0x00, 0x01,
                 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00};
  EXPECT_EQ(encode(MovableListState()), expected);
  auto back = decode_movable_list_state_body(expected);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(back->item_len(), 0u);
  EXPECT_EQ(back->get_value(), KelmValue::list({}));
}

TEST(MovableListStateCodec, AnImportedMoveLeavesTheOldItemInvisibleFirst) {
  MovableListState s;
  s.apply_local_insert(0, {num(5)}, IdFull{1, 0, 0});
  s.insert_item(1, IdFull{2, 3, 0});
  // The false argument keeps the old item, as an import does. The element (1, 0) now sits on item
  // (2, 3), and item (1, 0) stays in front with no element, which is why it is counted in the
  // sentinel row.
  s.move(CompactIdLp::make(1, 0), IdLp{2, 3}, false);
  EXPECT_EQ(s.item_len(), 2u);
  EXPECT_EQ(s.user_len(), 1u);
  Bytes bytes = encode(s);
  Bytes expected{0x01, 0x03, 0x0A,                                    // value 5
                 0x02, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  // peers 1, 2
                 0x04,
                 0x03, 0x03, 0x03, 0x02, 0x01,  // invisible_after 1 (sentinel), 0: a literal run of two
                 0x03, 0x00, 0x01, 0x01,        // on own item: true (sentinel), false
                 0x02, 0x00, 0x02,              // value never set: true, true
                 0x03, 0x03, 0x03, 0x00, 0x02,  // item peers 0, 1
                 0x02, 0x04, 0x00,              // counters 0, 0
                 0x03, 0x03, 0x00, 0x06,        // lamport - counter: 0, 3
                 0x02, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,  // element ids: (peer 0, lamport 0)
                 0x02, 0x00, 0x00};                         // no last-set ids
  EXPECT_EQ(bytes, expected);
  auto back = decode_movable_list_state_body(bytes);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(back->get_value(), s.get_value());
  // Include-dead index 0 is the invisible item, which must come back without an element.
  EXPECT_EQ(back->element_at(0, ListIndexKind::IncludeDead), std::nullopt);
  EXPECT_EQ(back->element(CompactIdLp::make(1, 0))->pos, (IdLp{2, 3}));
  EXPECT_EQ(encode(*back), bytes);

  // A local move removes the old item instead.
  MovableListState local;
  local.apply_local_insert(0, {num(5), num(6)}, IdFull{1, 0, 0});
  local.apply_local_move(0, CompactIdLp::make(1, 0), 1, IdFull{1, 2, 2});
  // Two elements and two items: the moved element's old item is gone, so nothing invisible has to
  // be stored.
  EXPECT_EQ(local.item_len(), 2u);
  EXPECT_EQ(local.get_value(), KelmValue::list({num(6), num(5)}));
  auto again = decode_movable_list_state_body(encode(local));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->get_value(), local.get_value());
  EXPECT_EQ(again->item_len(), 2u);
}

// A body from explicit rows: marks (invisible after, on own item, never set), item ids
// (peer idx, counter, lamport - counter), element ids and last-set ids (peer idx, lamport).
struct Body {
  // The defaults describe a valid empty list: no values, one peer, and the sentinel mark alone.
  KelmValue values = KelmValue::list({});
  std::vector<PeerID> peers{1};
  // The sentinel's count covers the invisible items in front of the first visible one, which no
  // visible row could claim.
  std::vector<std::array<std::int64_t, 3>> marks{{0, 1, 1}};
  std::vector<std::array<std::int64_t, 3>> items;
  std::vector<std::array<std::int64_t, 2>> elements, last_set;

  // Writes the sections in the order the decoder reads them. Nothing is validated, so a test may
  // leave rows missing, surplus or contradictory.
  Bytes bytes() const {
    Bytes out;
    encode_state_value(values, out);
    out.erase(out.begin());  // a value section has no kind byte
    write_uleb128(out, peers.size());
    for (PeerID p : peers) write_u64_le(out, p);
    // The number of fields in the id record, matching the four column tables written below.
    write_uleb128(out, 4);
    // Turns rows into columns: takes entry i of each row and stores the differences between
    // neighbours.
    auto column = [](const auto& rows, std::size_t i) {
      std::vector<std::int64_t> c;
      for (const auto& r : rows) c.push_back(r[i]);
      return encode_delta_column(c.begin(), c.end());
    };
    // The two flags are bools and go through the run-length encoder, not the difference encoder.
    BoolRleEncoder own, never;
    for (const auto& m : marks) {
      own.append(m[1] != 0);
      never.append(m[2] != 0);
    }
    write_column_table(out, {column(marks, 0), own.finish(), never.finish()});
    write_column_table(out, {column(items, 0), column(items, 1), column(items, 2)});
    write_column_table(out, {column(elements, 0), column(elements, 1)});
    write_column_table(out, {column(last_set, 0), column(last_set, 1)});
    return out;
  }
};

TEST(MovableListStateCodec, RowsRebuildItemsAndElements) {
  Body invisible;
  // Two invisible items and no visible row: the list has length 2 for items, 0 for users, and no
  // elements.
  invisible.marks = {{2, 1, 1}};
  invisible.items = {{0, 0, 0}, {0, 1, 0}};
  auto s = decode_movable_list_state_body(invisible.bytes());
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  EXPECT_EQ(s->item_len(), 2u);
  EXPECT_EQ(s->user_len(), 0u);
  EXPECT_EQ(s->element_count(), 0u);

  Body both_flags;
  both_flags.values = KelmValue::list({num(1)});
  // Both flags set means the element id and the last-set id are not stored but taken from the
  // item. The item is peer index 0, counter 4, lamport minus counter 2, so its lamport is 6, and
  // element, position and value id all become (1, 6).
  both_flags.marks = {{0, 1, 1}, {0, 1, 1}};
  both_flags.items = {{0, 4, 2}};
  auto b = decode_movable_list_state_body(both_flags.bytes());
  ASSERT_TRUE(b.ok()) << b.error().to_string();
  const MovableListElement* e = b->element(CompactIdLp::make(1, 6));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->pos, (IdLp{1, 6}));
  EXPECT_EQ(e->value_id, (IdLp{1, 6}));
}

TEST(MovableListStateCodec, MalformedBodiesAreRefusedWithTheirTexts) {
  // Starts from a valid body, one value on one visible item, and applies a change, so the error
  // can be traced to that change. Where a change adds two surplus rows, as with elements and
  // last_set, the expected text shows which is reported first. The item {0, 5, -6} has lamport 5 -
  // 6 = -1, and {1, 0, 0} names a second peer in a table of one.
  auto with = [](auto change) {
    Body b;
    b.values = KelmValue::list({num(1)});
    b.marks = {{0, 1, 1}, {0, 1, 1}};
    b.items = {{0, 0, 0}};
    change(b);
    return b.bytes();
  };
  const std::pair<Bytes, const char*> cases[] = {
      {with([](Body& b) { b.marks.clear(); b.values = KelmValue::list({}); b.items.clear(); }),
       "Decode movable list state failed: missing sentinel item"},
      {with([](Body& b) { b.values = KelmValue::list({num(1), num(2)}); }),
       "Decode movable list state failed: unused list value"},
      {with([](Body& b) { b.values = KelmValue::list({}); }), "Decode movable list state failed: missing list value"},
      {with([](Body& b) { b.elements = {{0, 1}}; b.last_set = {{0, 1}}; }),
       "Decode movable list state failed: unused element id"},
      {with([](Body& b) { b.items.push_back({0, 1, 0}); }), "Decode movable list state failed: unused list item id"},
      {with([](Body& b) { b.last_set = {{0, 1}}; }), "Decode movable list state failed: unused last set id"},
      {with([](Body& b) { b.items = {{0, 5, -6}}; }), "Decode movable list state failed: negative lamport"},
      {with([](Body& b) { b.items = {{0, -1, 1}}; }), "Decode movable list state failed: negative counter"},
      {with([](Body& b) { b.items = {{1, 0, 0}}; }), "Decode movable list state failed: peer index out of range"},
      {with([](Body& b) { b.items.clear(); }), "Decode movable list state failed: missing list item id"},
      {with([](Body& b) { b.marks[1][1] = 0; }), "Decode movable list state failed: missing element id"},
      {with([](Body& b) { b.marks[1][2] = 0; }), "Decode movable list state failed: missing last set id"},
      {with([](Body& b) { b.marks[1][0] = 1; }), "Decode movable list state failed: missing invisible list item id"},
      {with([](Body& b) {
         // The flag is cleared so that the element id is read from its own column. 4294967295 is
         // the largest unsigned 32-bit number and is refused as an element's lamport.
         b.marks[1][1] = 0;
         b.elements = {{0, 4294967295}};
       }),
       "Decode movable list state failed: element id lamport out of range"},
      {with([](Body& b) {
         // The first visible item lends its id, (1, 0), to its element. The second item has
         // another id but stores element id (peer index 0, lamport 0), which is the same element
         // again.
         b.values = KelmValue::list({num(1), num(2)});
         b.marks = {{0, 1, 1}, {0, 1, 1}, {0, 0, 1}};
         b.items = {{0, 0, 0}, {0, 1, 0}};
         b.elements = {{0, 0}};
       }),
       "Decode movable list state failed: duplicate element id"},
      {with([](Body& b) {
         // The invisible item counted by the sentinel and the visible one after it carry the same
         // id.
         b.marks[0][0] = 1;
         b.items = {{0, 0, 0}, {0, 0, 0}};
       }),
       "Decode movable list state failed: duplicate list item id"},
      {Bytes{0x00, 0x00, 0x03}, "Decode movable list state failed: invalid metadata: Column reader failed: "
                                "Deserialization of a record failed"},
      {Bytes{0x00, 0x02, 0x01}, "Decode movable list state failed: truncated peer table"},
  };
  for (const auto& [bytes, text] : cases) {
    auto r = decode_movable_list_state_body(bytes);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().kind(), KelmErrorKind::DecodeError);
    EXPECT_EQ(r.error().text(), text);
  }
  // The value kind is checked after the tables.
  Body valid;
  // subspan(1) steps over the value section, a single byte for an empty list, because the value is
  // passed separately. The tables are valid, so only the map in place of a list can cause the
  // refusal.
  Bytes body = valid.bytes();
  EXPECT_EQ(decode_movable_list_state(KelmValue::map({}), BytesView(body).subspan(1)).error().text(),
            "Decode movable list state failed: value is not a list");

  // A sentinel promising a billion invisible items, and runs that describe a billion distinct
  // ids in a few bytes, are refused at the item limit.
  Bytes billion{0x80, 0xA8, 0xD6, 0xB9, 0x07};
  // Builds a column that repeats one stored difference a billion times. The nonzero difference in
  // the counter column makes the ids distinct, so the duplicate check could not stop this record
  // and the item limit has to.
  auto run = [&](std::uint8_t value) {
    Bytes c = billion;
    c.push_back(value);
    return c;
  };
  // Written by hand, because Body would need a billion rows in memory to describe the same record.
  Bytes huge{0x00, 0x01, 1, 0, 0, 0, 0, 0, 0, 0, 0x04};
  write_column_table(huge, {Bytes{0x01, 0x80, 0x94, 0xEB, 0xDC, 0x03}, Bytes{0x00, 0x01}, Bytes{0x00, 0x01}});
  write_column_table(huge, {run(0x00), run(0x02), run(0x00)});
  write_column_table(huge, {Bytes{}, Bytes{}});
  write_column_table(huge, {Bytes{}, Bytes{}});
  EXPECT_EQ(decode_movable_list_state_body(huge).error().text(),
            "Decode movable list state failed: too many list items");
}

// Moves that lose every conflict leave one invisible item each; one peer's run-compress into a
// record of a few dozen bytes, which must load again however many there are.
TEST(MovableListStateCodec, ManyInvisibleItemsOfOnePeerDecode) {
  // Well below the limit of 1,048,576 invisible items, so the record must load although its size
  // looks like that of a hostile one.
  constexpr int kInvisible = 65537;
  MovableListState s;
  // Counter and lamport both grow by 2, so their differences are constant and compress to runs.
  // Items pushed with nullopt have no element and stay invisible.
  for (int i = 0; i < kInvisible; ++i) s.push(IdFull{3, Lamport(2 * i), 2 * i}, std::nullopt);
  // The one visible item has lamport 2 * 65537 = 131074, while its element and value keep the id
  // (3, 0). Both ids differ from the item's and must therefore be stored explicitly.
  s.push(IdFull{3, Lamport(2 * kInvisible), 2 * kInvisible},
         NewMovableListElement{num(1), *CompactIdLp::try_new(3, 0), IdLp{3, 0}});
  Bytes body = encode(s);
  EXPECT_LT(body.size(), 100u);
  auto back = decode_movable_list_state_body(body);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(back->item_len(), std::size_t(kInvisible + 1));
  EXPECT_EQ(encode(*back), body);
}

// Visible items are bounded by the values they hold, however well their ids compress: one
// peer's pushes encode their ids as single runs.
TEST(MovableListStateCodec, AListOfManyPushedValuesDecodes) {
  // None of these 70,000 items is invisible, so the cap on invisible items does not count them.
  MovableListState s;
  constexpr int kItems = 70000;
  std::vector<KelmValue> values;
  for (int i = 0; i < kItems; ++i) values.push_back(num(i % 100));
  s.apply_local_insert(0, values, IdFull{7, 0, 0});
  Bytes body = encode(s);
  auto back = decode_movable_list_state_body(body);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(back->item_len(), std::size_t(kItems));
  EXPECT_EQ(encode(*back), body);
}

// Mixes each kind of edit in one journal, so the rollback has to undo steps that build on one
// another.
TEST(MovableListState, JournalRollbackRestoresItemsElementsAndChildren) {
  MovableListState s;
  KelmValue child = KelmValue::container(ContainerID::normal(9, 1, ContainerType::map()));
  s.apply_local_insert(0, {num(1), child, num(3)}, IdFull{1, 0, 0});
  Bytes before = encode(s);
  s.journal_start();
  // The items hold 1, child, 3 before this and child, 3, 1 after it.
  s.apply_local_move(0, CompactIdLp::make(1, 0), 2, IdFull{1, 3, 3});
  auto removed = s.apply_local_set(CompactIdLp::make(1, 1), num(7), IdLp{1, 4});
  // The call reports the child container its new value displaced.
  EXPECT_EQ(removed, std::vector<ContainerID>{child.as_container()});
  // The new item goes between 7 and 3, and element (1, 2) moves onto it, leaving 7, 3, an
  // invisible item, 1. The drain then removes the first two items.
  s.insert_item(1, IdFull{2, 5, 0});
  s.move(CompactIdLp::make(1, 2), IdLp{2, 5}, false);
  std::vector<ContainerID> drained;
  s.drain(0, 2, drained);
  EXPECT_NE(encode(s), before);
  s.rollback(s.take_journal());
  EXPECT_EQ(encode(s), before);
  // The stored body holds no child index, so equal bytes do not prove that the index was restored;
  // it is asked separately.
  EXPECT_EQ(s.child_index(child.as_container(), ListIndexKind::User), std::optional<std::uint32_t>(1));
  // The rollback itself must not have been recorded as new edits.
  EXPECT_TRUE(s.take_journal().empty());
}

}  // namespace
}  // namespace kelm::movable_list_state_codec_test
