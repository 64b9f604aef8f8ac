/*
 * Checks that styles merge key by key when text deltas are composed, and that a styled retain
 * survives the dropping of trailing retains.
 */
#include <gtest/gtest.h>

#include "kelm/delta/delta_compose.hpp"
#include "kelm/delta/text_meta.hpp"

namespace kelm::text_delta_test {
namespace {

TextMeta style(const char* key, KelmValue v) { return TextMeta{{{key, std::move(v)}}}; }

TEST(TextDelta, StylesComposeByKey) {
  TextDelta a = TextDelta::from_items({TextDelta::Item::replace(StringSlice::owned("ab"), style("bold", KelmValue(true)))});
  delta_rope_compose(a, TextDelta::from_items({TextDelta::Item::retain(2, style("italic", KelmValue(true)))}));
  auto items = a.items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].value.bytes(), "ab");
  EXPECT_EQ(items[0].attr.styles.size(), 2u);
  // Null replaces the earlier true under the same key instead of erasing it, so looking up "bold"
  // still finds an entry afterwards.
  delta_rope_compose(a, TextDelta::from_items({TextDelta::Item::retain(2, style("bold", KelmValue()))}));
  EXPECT_TRUE(a.items()[0].attr.styles.at("bold").is_null());
  TextDelta b = TextDelta::from_items({TextDelta::Item::retain(3)});
  b.append_retain(2, style("bold", KelmValue(true)));
  delta_rope_drop_trailing_retains(b);
  EXPECT_EQ(b.items().size(), 2u);  // the styled retain stays
}

}  // namespace
}  // namespace kelm::text_delta_test
