/*
 * Checks where a string's bytes live and how long a shared entry lasts. Short texts stay inside
 * the object and never reach the interner, while longer ones share a counted entry that goes away
 * with its last holder.
 */
#include <gtest/gtest.h>

#include "kelm/core/internal_string.hpp"

namespace kelm {
namespace {

TEST(InternalString, InlineUpToSevenBytes) {
  for (std::string_view text : {"", "a", "1234567"}) {
    InternalString s(text);
    EXPECT_TRUE(s.is_inline()) << text;
    EXPECT_EQ(s.view(), text);
    EXPECT_FALSE(interner_contains(text));
  }
  InternalString eight("12345678");
  EXPECT_FALSE(eight.is_inline());
  EXPECT_TRUE(interner_contains("12345678"));
}

TEST(InternalString, EntryLeavesWithLastHolder) {
  const std::string text = "a shared text for the release test";
  {
    InternalString a(text);
    InternalString b(text);
    EXPECT_EQ(a.shared_count(), 3);  // set + two holders
    InternalString c = b;             // a clone holds its own count
    EXPECT_EQ(a.shared_count(), 4);
    {
      // Moving hands over the count held by `c`, so the total stays at 4 instead of rising to 5.
      InternalString moved = std::move(c);
      EXPECT_EQ(a.shared_count(), 4);
    }
    EXPECT_TRUE(interner_contains(text));
    b = InternalString("short");
    EXPECT_TRUE(interner_contains(text));
    // `moved` has ended and `b` now holds another text, which leaves the set and `a`.
    EXPECT_EQ(a.shared_count(), 2);
  }
  EXPECT_FALSE(interner_contains(text));
}

TEST(InternalString, OrderingAndDebug) {
  EXPECT_LT(InternalString("ab"), InternalString("abc"));
  // An inline string is compared with a shared one by content, not by storage.
  EXPECT_LT(InternalString("1234567"), InternalString("12345678"));
  EXPECT_EQ(InternalString("12345678"), InternalString("12345678"));
  EXPECT_EQ(debug_string(InternalString("a\"b")), "InternalString(\"a\\\"b\")");
  EXPECT_EQ(debug_string(InternalString("bold")), "InternalString(\"bold\")");
}

}  // namespace
}  // namespace kelm
