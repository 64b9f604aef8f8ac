/*
 * Detaching turns an op that names its container by a table's index into one that carries the
 * container's id, and attaching numbers it again through another table. The main test sends one
 * change through a block encoding, a decoding table, the detached form and a document's table,
 * then compares the ops at both ends. The second test looks at what detaching shares or keeps as
 * it was. The last one feeds in ops that contradict their container, text or table and expects the
 * program to stop.
 */
#include "kelm/oplog/detached_op.hpp"

#include <gtest/gtest.h>

#include "kelm/change_block/change_block.hpp"
#include "kelm/oplog/oplog_lookups.hpp"

namespace kelm::detached_op_test {
namespace {

const ContainerID kMapId = ContainerID::root("m", ContainerType::map());
const ContainerID kListId = ContainerID::root("l", ContainerType::list());
const ContainerID kTextId = ContainerID::root("t", ContainerType::text());
const ContainerID kMovesId = ContainerID::normal(ID{4, 1}, ContainerType::movable_list());
const ContainerID kTreeId = ContainerID::root("tree", ContainerType::tree());
const ContainerID kCounterId = ContainerID::root("n", ContainerType::counter());

// One change holding an op of every kind, numbered through a table.
Change every_kind(ContainerTable& table) {
  // The order of the pushes matters: the test below picks detached ops by position, such as 3 for
  // the text insert and 10 for the counter.
  Change c;
  c.id = ID{3, 0};
  c.timestamp = 17;
  c.commit_msg = std::make_shared<const std::string>("all kinds");
  auto push = [&](const ContainerID& id, OpContent content) {
    // An op starts where the previous one ends, so the three values inserted at counter 2 put the
    // text insert at 5.
    Counter at = c.ops.empty() ? 0 : op_end(c.ops.back());
    c.ops.push_back(Op{at, table.register_container(id), std::move(content)});
  };
  push(kMapId, MapOp{std::make_shared<MapSet>(MapSet{InternalString("title"), KelmValue::string("Act I")})});
  // A map set without a value stands for the deletion of its key.
  push(kMapId, MapOp{std::make_shared<MapSet>(MapSet{InternalString("gone"), std::nullopt})});
  push(kListId, ListInsert{make_list_insert_slice({KelmValue(1), KelmValue(2.5), KelmValue::string("x")}), 0});
  // The second field counts characters, 5, while the text takes six bytes.
  push(kTextId, ListInsertText{TextSlice::from_text("héllo"), 5, 0});
  push(kTextId, StyleStart{std::make_shared<StyleOp>(StyleOp{0, 2, InternalString("bold"), KelmValue(true), 1})});
  push(kTextId, StyleEnd{});
  // A backward delete: from position 1 with length -2 it covers positions 0 and 1. The id 2@3 is
  // the first atom of the list insert above.
  push(kListId, ListDelete{CompactDeleteSpan{ID{3, 2}, 1, -2}});
  push(kMovesId, ListMove{0, IdLp{4, 9}, 2});
  push(kMovesId, ListSet{std::make_shared<SetListOp>(SetListOp{IdLp{4, 9}, KelmValue(7)})});
  push(kTreeId, TreeOp{std::make_shared<TreeOpData>(TreeOpData{TreeOpKind::Create, TreeID{3, 20}, std::nullopt, {0x80}})});
  push(kCounterId, CounterOp{-1.5});
  return c;
}

TEST(DetachOp, DecodedBlockHandedToADocumentKeepsEveryOp) {
  SimpleContainerTable writer;
  Change original = every_kind(writer);
  auto block = encode_change_block(std::span<const Change>(&original, 1), writer, false);
  ASSERT_TRUE(block) << block.error().to_string();
  // A temporary table decodes the block; the document's table numbers containers differently.
  SimpleContainerTable temp;
  // Decoding registers the containers in temp, so the decoded indices have meaning only together
  // with that table.
  auto decoded = decode_block(block->bytes, temp, nullptr);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  ASSERT_EQ(decoded->size(), 1u);
  const Change& stored = decoded->front();
  SimpleContainerTable doc;
  // Takes a number before the change's own containers are registered, so an op that merely kept
  // its index from temp would not pass unnoticed.
  doc.register_container(ContainerID::root("other", ContainerType::list()));
  DetachedChange detached = detach_change(temp, stored);
  EXPECT_EQ(detached.header.id, original.id);
  EXPECT_EQ(detached.header.timestamp, 17);
  ASSERT_TRUE(detached.header.commit_msg);
  EXPECT_EQ(*detached.header.commit_msg, "all kinds");
  // Must hold before the loop, which indexes both vectors with one counter.
  ASSERT_EQ(detached.ops.size(), stored.ops.size());
  for (std::size_t i = 0; i < stored.ops.size(); ++i) {
    EXPECT_EQ(detached.ops[i].container, *temp.id_of(stored.ops[i].container));
    EXPECT_EQ(detached.ops[i].counter, stored.ops[i].counter);
    Op attached = attach_op(doc, detached.ops[i]);
    // The raw indices may differ between the tables, so the comparison gets both, in the order of
    // the two ops: temp for the stored one, doc for the attached one.
    EXPECT_TRUE(op_eq_across_arenas(OpArenas{&temp, &doc}, false, stored.ops[i], attached)) << debug_string(stored.ops[i]);
  }
  // The kinds land in their detached families.
  EXPECT_TRUE(std::holds_alternative<DetachedMapOp>(detached.ops[0].content));
  EXPECT_FALSE(std::get<DetachedMapOp>(detached.ops[1].content).value);  // a deletion stays one
  const auto& values = std::get<DetachedValuesInsert>(std::get<DetachedListOp>(detached.ops[2].content));
  EXPECT_EQ(values.values, (std::vector<KelmValue>{KelmValue(1), KelmValue(2.5), KelmValue::string("x")}));
  const auto& text = std::get<DetachedTextInsert>(std::get<DetachedListOp>(detached.ops[3].content));
  EXPECT_EQ(text.text, "héllo");
  EXPECT_EQ(text.unicode_len, 5u);
  // Tree and counter ops keep their attached types, unlike the map, list and text ops above.
  EXPECT_TRUE(std::holds_alternative<TreeOp>(detached.ops[9].content));
  EXPECT_EQ(std::get<CounterOp>(detached.ops[10].content).delta, -1.5);
}

TEST(DetachOp, SharedPartsStaySharedAndEmptyRunsStayEmpty) {
  SimpleContainerTable table;
  ContainerIdx list = table.register_container(kListId);
  ContainerIdx tree = table.register_container(kTreeId);
  auto values = std::make_shared<ValueArena>(ValueArena{KelmValue::string("shared payload")});
  // The range 1..1 starts at the very end of the one-value arena and must give an empty run, not a
  // failure.
  Op empty{0, list, ListInsert{ValueSlice::range(values, 1, 1), 0}};
  EXPECT_TRUE(std::get<DetachedValuesInsert>(std::get<DetachedListOp>(detach_op(table, empty).content)).values.empty());
  Op one{0, list, ListInsert{ValueSlice::range(values, 0, 1), 0}};
  auto detached = std::get<DetachedValuesInsert>(std::get<DetachedListOp>(detach_op(table, one).content));
  // Equal text would also be true of a copy; comparing handles shows that the payload itself is
  // shared.
  EXPECT_TRUE(detached.values[0].string_value().same_handle((*values)[0].string_value()));
  auto node = std::make_shared<const TreeOpData>(TreeOpData{TreeOpKind::Delete, TreeID{1, 1}, std::nullopt, {}});
  // Compares pointers, so a copied node with equal contents would fail.
  EXPECT_EQ(std::get<TreeOp>(detach_op(table, Op{0, tree, TreeOp{node}}).content).op, node);
  Op unknown{0, list, UnknownOp{9, std::make_shared<UnknownOpValue>(UnknownOpValue{3, {1, 2}, std::nullopt, KelmValue(4)})}};
  auto kept = std::get<DetachedUnknownOp>(detach_op(table, unknown).content);
  EXPECT_EQ(kept.prop, 9);
  EXPECT_EQ(kept.value.encoded, (Bytes{1, 2}));
}

#if GTEST_HAS_DEATH_TEST
TEST(DetachOpDeathTest, BrokenStoreStops) {
  SimpleContainerTable table;
  ContainerIdx list = table.register_container(kListId);
  ContainerIdx text = table.register_container(kTextId);
  // Neither byte can occur in UTF-8. The string is two bytes long, which the slices below rely on:
  // 0..2 is in range but malformed, 2..1 is reversed, and 0..3 runs past the end.
  auto bad = std::make_shared<std::string>("\xff\xfe");
  struct Row {
    Op op;
    const char* text;
  };
  // After the three bad slices come values on a text container, text on a list container, and
  // index 9, which the table of two containers never gave out. The expected texts are regular
  // expressions, hence the escaped parentheses.
  for (const Row& row : std::vector<Row>{
           {Op{0, text, ListInsertText{TextSlice{bad, 0, 2}, 1, 0}}, "called `Result::unwrap\\(\\)` on an `Err` value"},
           {Op{0, text, ListInsertText{TextSlice{bad, 2, 1}, 1, 0}}, "assertion failed: start <= end"},
           {Op{0, text, ListInsertText{TextSlice{bad, 0, 3}, 1, 0}}, "assertion failed: end <= max_len"},
           {Op{0, text, ListInsert{make_list_insert_slice({KelmValue(1)}), 0}}, "internal error: entered unreachable code"},
           {Op{0, list, ListInsertText{TextSlice::from_text("a"), 1, 0}}, "internal error: entered unreachable code"},
           {Op{0, ContainerIdx::from_parts(ContainerType::map(), 9), CounterOp{1}}, "called `Option::unwrap\\(\\)` on a `None` value"},
       }) {
    // The statement runs in a child process, so the loop goes on to the next row after a stop.
    EXPECT_DEATH(detach_op(table, row.op), row.text);
  }
}
#endif

}  // namespace
}  // namespace kelm::detached_op_test
