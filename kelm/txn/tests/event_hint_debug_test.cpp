/*
 * Pins the exact debug text of event hints. A table pairs hints with their one-line form and a
 * loop compares them; the tree hint, checked only by its prefix, and the multi-line layout follow
 * on their own.
 */
#include <gtest/gtest.h>

#include "kelm/txn/event_hint.hpp"

namespace kelm {
namespace {

TEST(EventHintDebugForm, EveryHintPrintsUnderItsEventKind) {
  TextMeta bold;
  bold.styles.emplace("bold", KelmValue(true));
  // Some printed numbers are derived: "hé" is three bytes in UTF-8 but has unicode_len 2, and a
  // signed_len of -3 gives unicode_len 3. The map hint's trailing 3 is not printed, and a
  // default-built hint prints as MarkEnd.
  const std::pair<EventHint, const char*> cases[] = {
      {MarkHint{1, 4, "bold", KelmValue(true)}, "Mark { start: 1, end: 4, style: (\"bold\", Bool(true)) }"},
      {TextInsertHint{2, StringSlice::owned("hé"), 2, {}},
       "InsertText { pos: 2, event_len: 2, unicode_len: 2, styles: TextMeta({}) }"},
      {TextDeleteHint{DeleteSpan{5, -3}},
       "DeleteText { span: DeleteSpan { pos: 5, signed_len: -3 }, unicode_len: 3 }"},
      {ListInsertHint{3, {KelmValue(1.5), KelmValue()}}, "InsertList { len: 2, pos: 3 }"},
      {ListSetHint{0, KelmValue::string("x")}, "SetList { index: 0, value: String(KelmStringValue(\"x\")) }"},
      {ListMoveHint{4, 1, KelmValue(std::int64_t(7))}, "Move { value: I64(7), from: 4, to: 1 }"},
      {ListDeleteHint{DeleteSpan{0, 2}}, "DeleteList(DeleteSpan { pos: 0, signed_len: 2 })"},
      {MapHint{"label", std::nullopt, 3}, "Map { key: \"label\", value: None }"},
      {MapHint{"label", KelmValue(false), 3}, "Map { key: \"label\", value: Some(Bool(false)) }"},
      {EventHint{}, "MarkEnd"},
      {CounterHint{-2.5}, "Counter(-2.5)"},
  };
  for (const auto& [hint, text] : cases) EXPECT_EQ(debug_form(hint).plain(), text);
  const std::string tree = debug_form(EventHint(TreeDiffItem::remove(TreeID{1, 2}, TreeParentId::root(), 0))).plain();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(tree.rfind("Tree(", 0), 0u) << tree;
  EXPECT_EQ(debug_form(DeleteSpan{7, 1}).pretty(), "DeleteSpan {\n    pos: 7,\n    signed_len: 1,\n}");
}

}  // namespace
}  // namespace kelm
