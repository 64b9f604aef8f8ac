#include "kelm/container/richtext/debug_forms.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(RichtextDebugForms, StyleOpOfAMark) {
  RichtextStyleOp op;
  op.key = "bold";
  op.value = KelmValue(true);
  op.peer = 1;
  op.lamport = 3;
  op.counter = 7;
  op.info = 1;
  EXPECT_EQ(debug_form(op).plain(), "StyleOp { lamport: 3, peer: 1, cnt: 7, key: \"bold\", value: Bool(true), info: 1 }");
}

}  // namespace
}  // namespace kelm
