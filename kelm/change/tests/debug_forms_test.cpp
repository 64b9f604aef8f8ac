/*
 * Pins the exact debug text of op contents, ops and changes, so a difference in field order,
 * spacing or quoting fails here. The tests build values by hand, render them through debug_form or
 * debug_string, and compare whole strings. plain gives one line, pretty the indented form of the
 * same structure. Ids print as counter@peer, the reverse of the order in which they are
 * constructed.
 */
#include "kelm/change/debug_forms.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelm::debug_forms_test {
namespace {

// The numbers 5 and 1 appear in the expected strings as "Map 5" and "List 1", so they must change
// together.
const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 5);
const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::list(), 1);

TEST(DebugForms, OpContents) {
  // Holds two values, so the range 1..4 below reaches past it and prints as pending bounds;
  // for_each on that slice would panic.
  auto arena = std::make_shared<ValueArena>(ValueArena{KelmValue(1), KelmValue(2)});
  struct Case {
    OpContent content;
    std::string text;
  };
  const Case cases[] = {
      {ListInsert{ValueSlice::range(arena, 0, 2), 3},
       "List(Insert { slice: ValueSlice([I64(1), I64(2)]), pos: 3 })"},
      {ListInsert{ValueSlice::range(arena, 1, 4), 0}, "List(Insert { slice: ValueSlice { pending: 1..4 }, pos: 0 })"},
      {ListInsertText{TextSlice::from_text("hé"), 2, 7}, "List(InsertText { slice: \"hé\", unicode_len: 2, pos: 7 })"},
      {ListDelete{CompactDeleteSpan{ID{1, 4}, 2, -3}},
       "List(Delete(CompactDeleteSpan { id_start: 4@1, pos: 2, signed_len: -3 }))"},
      {ListMove{1, IdLp{2, 9}, 4}, "List(Move { from: 1, elem_id: L9@2, to: 4 })"},
      {ListSet{std::make_shared<SetListOp>(SetListOp{IdLp{2, 9}, KelmValue::string("x")})},
       "List(Set(SetListOp { elem_id: L9@2, value: String(KelmStringValue(\"x\")) }))"},
      {StyleStart{std::make_shared<StyleOp>(StyleOp{0, 4, InternalString("bold"), KelmValue(true), 1})},
       "List(StyleStart(StyleOp { start: 0, end: 4, key: InternalString(\"bold\"), value: Bool(true), info: 1 }))"},
      {StyleEnd{}, "List(StyleEnd)"},
      {MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), std::nullopt})},
       "Map(MapSet { key: InternalString(\"k\"), value: None })"},
      {TreeOp{std::make_shared<TreeOpData>(TreeOpData{TreeOpKind::Create, TreeID{1, 0}, std::nullopt, Bytes{0x80}})},
       "Tree(Create { target: TreeID { peer: 1, counter: 0 }, parent: None, position: FractionalIndex([128]) })"},
      {TreeOp{std::make_shared<TreeOpData>(TreeOpData{TreeOpKind::Delete, TreeID{1, 0}, std::nullopt, {}})},
       "Tree(Delete { target: TreeID { peer: 1, counter: 0 } })"},
      {CounterOp{1.5}, "Future(Counter(1.5))"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_form(c.content).plain(), c.text);
}

TEST(DebugForms, ChangePlainAndPretty) {
  Change change;
  change.id = ID{1, 0};
  change.lamport = 3;
  change.deps = Frontiers{ID{2, 5}};
  change.timestamp = 17;
  change.commit_msg = std::make_shared<const std::string>("go");
  change.ops.push_back(Op{0, kMap, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), KelmValue(1)})}});
  EXPECT_EQ(debug_string(change),
            "Change { id: 0@1, lamport: 3, deps: Frontiers([5@2]), timestamp: 17, commit_msg: Some(\"go\"), ops: "
            "[Op { counter: 0, container: ContainerIdx(Map 5), content: Map(MapSet { key: InternalString(\"k\"), "
            "value: Some(I64(1)) }) }] }");
  // Wrappers with a payload, such as Some and Map, open a level of four spaces and end each entry
  // with a comma, while ids, frontiers and keys stay on one line.
  EXPECT_EQ(debug_form(change).pretty(),
            "Change {\n"
            "    id: 0@1,\n"
            "    lamport: 3,\n"
            "    deps: Frontiers([5@2]),\n"
            "    timestamp: 17,\n"
            "    commit_msg: Some(\n"
            "        \"go\",\n"
            "    ),\n"
            "    ops: [\n"
            "        Op {\n"
            "            counter: 0,\n"
            "            container: ContainerIdx(Map 5),\n"
            "            content: Map(\n"
            "                MapSet {\n"
            "                    key: InternalString(\"k\"),\n"
            "                    value: Some(\n"
            "                        I64(1),\n"
            "                    ),\n"
            "                },\n"
            "            ),\n"
            "        },\n"
            "    ],\n"
            "}");
  // Covers the empty forms: a list without ops stays [] even when pretty, and a null message
  // prints None.
  change.ops.clear();
  change.commit_msg = nullptr;
  EXPECT_EQ(debug_form(change).pretty(),
            "Change {\n    id: 0@1,\n    lamport: 3,\n    deps: Frontiers([5@2]),\n    timestamp: 17,\n"
            "    commit_msg: None,\n    ops: [],\n}");
}

TEST(DebugForms, ContainerIdxOfUnknownKind) {
  // A kind code without a name of its own keeps its number in the text, so 9 stays visible next to
  // the container number 2.
  EXPECT_EQ(debug_string(ContainerIdx::from_parts(ContainerType::from_code(9), 2)), "ContainerIdx(Unknown(9) 2)");
  // A content without payload prints as its bare name with no braces, and debug_string for an op
  // is the plain form.
  EXPECT_EQ(debug_string(Op{4, kList, StyleEnd{}}), "Op { counter: 4, container: ContainerIdx(List 1), content: List(StyleEnd) }");
}

}  // namespace
}  // namespace kelm::debug_forms_test
