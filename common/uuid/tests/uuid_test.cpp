/*
 * Checks that the accepted spellings of one id are all written back in the same text, that the nil
 * id is recognized, and that refused texts give the exact reason. The reasons are compared whole,
 * so a change of wording in the parser shows up here.
 */
#include "common/uuid/uuid.hpp"

#include <gtest/gtest.h>

namespace wrenfold {
namespace {

constexpr const char* kCanonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(UuidTest, EveryStandardTextFormReadsAndIsWrittenLowercaseHyphenated) {
  for (const char* text : {"67e55044-10b1-426f-9247-bb680e5fe0c8", "67E55044-10B1-426F-9247-BB680E5FE0C8",
                           "67e5504410b1426f9247bb680e5fe0c8", "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
                           "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
                           "URN:UUID:67E55044-10B1-426F-9247-BB680E5FE0C8"}) {
    auto id = Uuid::parse(text);
    ASSERT_TRUE(id.ok()) << text << ": " << id.error();
    EXPECT_EQ(id->to_string(), kCanonical) << text;
  }
}

TEST(UuidTest, NilIdentifier) {
  auto nil = Uuid::parse("00000000-0000-0000-0000-000000000000");
  ASSERT_TRUE(nil.ok());
  EXPECT_TRUE(nil->is_nil());
  EXPECT_EQ(Uuid{}.to_string(), "00000000-0000-0000-0000-000000000000");
  // Also shows that the literal was accepted, as a refused one would come back nil.
  EXPECT_FALSE(Uuid::from_literal(kCanonical).is_nil());
}

TEST(UuidTest, FaultsAreDescribed) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The cases run from length through group count and group length to bad characters. Positions
  // count from 1 over the whole text, prefix included: the opening brace is 1, so the `g` stands
  // at 37. The two-byte é follows 32 characters and is reported at 33. Its literal is split in two
  // because the `0c` would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"", "invalid length: found 0"},
      {"abc", "invalid length: found 3"},
      {"67e5504410b1426f9247bb680e5fe0c", "invalid length: found 31"},
      {"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c89", "invalid group length in group 4: expected 12, found 13"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cZ", "invalid character: found `Z` at 36"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0cg}", "invalid character: found `g` at 37"},
      {"urn:uuid:x7e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `x` at 10"},
      {"67e55044-10b1-426f-9247-bb680e5f\xc3\xa9" "0c", "invalid character: found `\xc3\xa9` at 33"},
  };
  for (const auto& c : cases) {
    auto id = Uuid::parse(c.text);
    ASSERT_FALSE(id.ok()) << c.text;
    EXPECT_EQ(id.error(), c.reason) << c.text;
  }
}

}  // namespace
}  // namespace wrenfold
