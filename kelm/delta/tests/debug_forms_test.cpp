/*
 * Pins the debug text of attributes, sequence deltas and rope items as exact strings, so a change
 * in field names, order or punctuation fails here. debug_form wraps a value; plain() renders it on
 * one line and pretty() spreads its fields over indented lines with trailing commas.
 */
#include "kelm/delta/debug_forms.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace kelm {
namespace {

TEST(DeltaDebugForms, Attributes) {
  EXPECT_EQ(debug_form(ListDeltaMeta{true}).plain(), "ListDeltaMeta { from_move: true }");
  EXPECT_EQ(debug_form(ListDeltaMeta{}).pretty(), "ListDeltaMeta {\n    from_move: false,\n}");
  TextMeta meta;
  meta.styles["bold"] = KelmValue(true);
  meta.styles["link"] = KelmValue::string("x");
  EXPECT_EQ(debug_form(meta).plain(), "TextMeta({\"bold\": Bool(true), \"link\": String(KelmStringValue(\"x\"))})");
  EXPECT_EQ(debug_form(TextMeta{}).plain(), "TextMeta({})");
}

TEST(DeltaDebugForms, SequenceDelta) {
  // The range 0 to 2 covers both arena values, and the output lists the values themselves, not the
  // bounds.
  auto arena = std::make_shared<ValueArena>(ValueArena{KelmValue(1), KelmValue(2)});
  // These entries are already in normal form, so from() neither merges nor reorders them and three
  // are printed.
  ListSeqDelta d = ListSeqDelta::from(
      {ListSeqDelta::Entry::retain(2),
       ListSeqDelta::Entry::insert_run(SliceWithId{ValueSlice::range(arena, 0, 2), IdFull{1, 4, 6}}),
       ListSeqDelta::Entry::remove(1, ListDeltaMeta{true})});
  // IdFull{1, 4, 6} reads as peer, lamport, counter in that order.
  EXPECT_EQ(debug_form(d).plain(),
            "Delta { vec: [Retain { retain: 2, attributes: ListDeltaMeta { from_move: false } }, "
            "Insert { insert: SliceWithId { values: ValueSlice([I64(1), I64(2)]), elem_id: IdFull { peer: 1, "
            "lamport: 4, counter: 6 } }, attributes: ListDeltaMeta { from_move: false } }, "
            "Delete { delete: 1, attributes: ListDeltaMeta { from_move: true } }] }");
  EXPECT_EQ(debug_form(ListSeqDelta{}).plain(), "Delta { vec: [] }");
}

TEST(DeltaDebugForms, ItemsAndTheirValues) {
  using TextItem = DeltaItem<StringSlice, TextMeta>;
  using ListItem = DeltaItem<ArrayVec<KelmValue>, ListDeltaMeta>;
  EXPECT_EQ(debug_form(TextItem::retain(3)).plain(), "Retain { len: 3, attr: TextMeta({}) }");
  // The last argument of replace is the number of elements deleted along with the insertion.
  EXPECT_EQ(debug_form(TextItem::replace(StringSlice::owned("ab"), TextMeta{}, 1)).plain(),
            "Replace { value: StringSlice { bytes: \"ab\" }, attr: TextMeta({}), delete: 1 }");
  // With no count given the deletion is 0 but still printed, and a default KelmValue shows as
  // Null.
  EXPECT_EQ(debug_form(ListItem::replace(ArrayVec<KelmValue>{KelmValue(1), KelmValue()}, ListDeltaMeta{true})).plain(),
            "Replace { value: ArrayVec { vec: [I64(1), Null] }, attr: ListDeltaMeta { from_move: true }, delete: 0 }");
  // A pure deletion has no form of its own: it prints as a Replace with an empty value.
  EXPECT_EQ(debug_form(ListItem::deletion(2)).plain(),
            "Replace { value: ArrayVec { vec: [] }, attr: ListDeltaMeta { from_move: false }, delete: 2 }");
}

}  // namespace
}  // namespace kelm
