#include "kelm/container/tree/debug_forms.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(TreeDebugForms, ParentsAndPositions) {
  EXPECT_EQ(debug_form(TreeParentId::node(TreeID{1, 2})).plain(), "Node(TreeID { peer: 1, counter: 2 })");
  EXPECT_EQ(debug_form(TreeParentId::root()).plain(), "Root");
  EXPECT_EQ(debug_form(TreeParentId::deleted()).plain(), "Deleted");
  EXPECT_EQ(debug_form(TreeParentId::unexist()).plain(), "Unexist");
  NodePosition pos{FractionalIndex::from_bytes({0x7F, 0x80}), IdLp{1, 3}};
  EXPECT_EQ(debug_form(pos).plain(), "NodePosition { position: FractionalIndex(7F80), idlp: L3@1 }");
}

}  // namespace
}  // namespace kelm
