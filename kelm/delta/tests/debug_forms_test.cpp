#include "kelm/delta/debug_forms.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(DeltaDebugForms, Attributes) {
  EXPECT_EQ(debug_form(ListDeltaMeta{true}).plain(), "ListDeltaMeta { from_move: true }");
  EXPECT_EQ(debug_form(ListDeltaMeta{}).pretty(), "ListDeltaMeta {\n    from_move: false,\n}");
  TextMeta meta;
  meta.styles["bold"] = KelmValue(true);
  meta.styles["link"] = KelmValue::string("x");
  EXPECT_EQ(debug_form(meta).plain(), "TextMeta({\"bold\": Bool(true), \"link\": String(\"x\")})");
  EXPECT_EQ(debug_form(TextMeta{}).plain(), "TextMeta({})");
}

}  // namespace
}  // namespace kelm
