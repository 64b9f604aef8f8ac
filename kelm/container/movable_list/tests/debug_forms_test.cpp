/*
 * Pins the exact text debug_form gives an inner delta, in the one-line plain form and the indented
 * pretty form. One delta is printed with its fields set, then reduced to an empty list and a
 * default element.
 */
#include "kelm/container/movable_list/debug_forms.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(MovableListDebugForms, InnerDelta) {
  MovableListInnerDelta d;
  d.list.push_back(MovableListItemDelta{MovableListItemDelta::Kind::Retain, 1, {}});
  d.list.push_back(MovableListItemDelta{MovableListItemDelta::Kind::Insert, 0, {IdFull{1, 2, 3}}});
  // An id is built peer first but printed lamport first: IdLp{2, 9} reads L9@2.
  d.elements.emplace(CompactIdLp::make(1, 3), ElementDelta{IdLp{2, 9}, KelmValue(5), true, IdLp{2, 9}});
  EXPECT_EQ(debug_form(d).plain(),
            "MovableListInnerDelta { list: [Retain(1), Insert([IdFull { peer: 1, lamport: 2, counter: 3 }])], "
            "elements: {L3@1: ElementDelta { pos: Some(L9@2), value: I64(5), value_updated: true, value_id: "
            "Some(L9@2) }} }");
  MovableListInnerDelta empty;
  EXPECT_EQ(debug_form(empty).pretty(), "MovableListInnerDelta {\n    list: [],\n    elements: {},\n}");
  // The element keeps its key L3@1 and loses only its contents, which brings out the None and Null
  // spellings.
  d.list.clear();
  d.elements.begin()->second = ElementDelta{};
  EXPECT_EQ(debug_form(d).pretty(),
            "MovableListInnerDelta {\n"
            "    list: [],\n"
            "    elements: {\n"
            "        L3@1: ElementDelta {\n"
            "            pos: None,\n"
            "            value: Null,\n"
            "            value_updated: false,\n"
            "            value_id: None,\n"
            "        },\n"
            "    },\n"
            "}");
}

}  // namespace
}  // namespace kelm
