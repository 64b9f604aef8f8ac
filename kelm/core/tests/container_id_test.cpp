/*
 * Pins the text form, byte form, naming rule and ordering of container ids and container kinds.
 * Most tests walk a table of inputs with the expected value or refusal, and accepted ids are also
 * written back to show that both directions agree. The exact error texts are part of what is held
 * fixed.
 */
#include <gtest/gtest.h>

#include "kelm/core/container_id.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {
namespace {

TEST(ContainerIdText, ParseAndDisplay) {
  struct Case {
    std::string text;
    std::optional<ContainerID> expected;
  };
  // The text puts the counter before the peer while ID takes the peer first, so "3@12" is ID{12,
  // 3}. A root name may hold colons: in "a:b:Map" the kind follows the last one.
  const Case cases[] = {
      {"cid:root-cues:Map", ContainerID::root("cues", ContainerType::map())},
      {"cid:root-a:b:Map", ContainerID::root("a:b", ContainerType::map())},
      {"cid:root-x:Unknown(9)", ContainerID::root("x", ContainerType::from_code(9))},
      {"cid:1@2:Map", ContainerID::normal(ID{2, 1}, ContainerType::map())},
      {"cid:3@12:List", ContainerID::normal(ID{12, 3}, ContainerType::list())},
      {"cid:root-:Map", std::nullopt},
      {"cid:1@2:Map:x", std::nullopt},
      {"cid:1@2", std::nullopt},
      {"root-a:Map", std::nullopt},
      {"cid:root-a:Bogus", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parse_container_id(c.text);
    // Has to be fatal: the lines below dereference both optionals.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.text;
      // Holds only for rows that use the kind's display spelling; ids with other spellings are
      // checked after the kind table.
      EXPECT_EQ(to_string(*got), c.text);
    }
  }
  EXPECT_EQ(debug_string(ContainerID::root("cues", ContainerType::map())), "Root(\"cues\" Map)");
  EXPECT_EQ(debug_string(ContainerID::normal(ID{12, 3}, ContainerType::list())), "Normal(List 3@12)");
}

TEST(ContainerTypeText, ParseTable) {
  const std::string unknown_tail = "\". The valid options are Map|List|Text|Tree|MovableList.";
  struct Case {
    std::string text;
    std::optional<ContainerType> expected;
    std::string error;
  };
  // The number in parentheses must fit one byte, so 255 is read and 256 is not. A known code gives
  // the known kind: "Unknown(3)" equals Tree. Names are accepted in two spellings, not in any mix
  // of case, so "movablelist" fails.
  const Case cases[] = {
      {"map", ContainerType::map(), ""},
      {"Map", ContainerType::map(), ""},
      {"list", ContainerType::list(), ""},
      {"Text", ContainerType::text(), ""},
      {"tree", ContainerType::tree(), ""},
      {"Counter", ContainerType::counter(), ""},
      {"movableList", ContainerType::movable_list(), ""},
      {"MovableList", ContainerType::movable_list(), ""},
      {"Unknown(7)", ContainerType::from_code(7), ""},
      {"Unknown(+9)", ContainerType::from_code(9), ""},
      {"Unknown(3)", ContainerType::tree(), ""},
      {"Unknown(255)", ContainerType::from_code(255), ""},
      {"movablelist", std::nullopt, "Decode error: (Unknown container type \"movablelist" + unknown_tail + ")"},
      {"", std::nullopt, "Decode error: (Unknown container type \"" + unknown_tail + ")"},
      {"Unknown(256)", std::nullopt, "Decode error: (Unknown container type \"Unknown(256)" + unknown_tail + ")"},
      {"Unknown()", std::nullopt, "Decode error: (Unknown container type \"Unknown()" + unknown_tail + ")"},
      {"Unknown7)", std::nullopt, "Decode error: (Invalid container type string \"Unknown7)\")"},
      // Only the code counts: any word, or none, may stand before it.
      {"Foo(9)", ContainerType::from_code(9), ""},
      {"(9)", ContainerType::from_code(9), ""},
      {"Bar(1)", ContainerType::list(), ""},
      {"(1)", ContainerType::list(), ""},
      {"Foo(x)", std::nullopt, "Decode error: (Unknown container type \"Foo(x)" + unknown_tail + ")"},
  };
  for (const auto& c : cases) {
    auto got = parse_container_type(c.text);
    if (c.expected) {
      ASSERT_TRUE(got.ok()) << c.text;
      EXPECT_EQ(*got, *c.expected) << c.text;
    } else {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_EQ(got.error().to_string(), c.error);
    }
  }
  // The loose kind spellings also work inside an id. They do not display as they were written,
  // since code 9 prints as "Unknown(9)", so the round-trip table above cannot hold them.
  EXPECT_EQ(parse_container_id("cid:root-x:Foo(9)"), ContainerID::root("x", ContainerType::from_code(9)));
  EXPECT_EQ(parse_container_id("cid:1@2:(1)"), ContainerID::normal(ID{2, 1}, ContainerType::list()));
  EXPECT_EQ(to_string(ContainerType::from_code(9)), "Unknown(9)");
  EXPECT_EQ(to_string(ContainerType::movable_list()), "MovableList");
}

TEST(ContainerIdBytes, WorkedExamplesAndRefusals) {
  // 0x81 is the root bit 0x80 plus kind code 1 for a list, then come the name's length 2 and its
  // bytes. A normal id has the kind byte, eight bytes of peer and four of counter, both
  // little-endian: 13 bytes in all.
  EXPECT_EQ(container_id_to_bytes(ContainerID::root("ab", ContainerType::list())), (Bytes{0x81, 0x02, 0x61, 0x62}));
  EXPECT_EQ(container_id_to_bytes(ContainerID::normal(ID{1, 2}, ContainerType::text())),
            (Bytes{0x02, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
  // Edge values: an empty root name, which the byte form carries although is_valid_root_name
  // refuses it, an unknown kind code, the largest peer and a negative counter.
  for (const auto& id : {ContainerID::root("ab", ContainerType::list()),
                         ContainerID::root("", ContainerType::from_code(100)),
                         ContainerID::normal(ID{~0ULL, -1}, ContainerType::counter())}) {
    auto back = read_container_id(container_id_to_bytes(id));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, id);
  }
  // In order: no bytes, a name shorter than its length, a byte left over, one byte less and one
  // more than the 13 of a normal id, a name that is not UTF-8, a length that never ends, and a
  // length whose tenth byte goes past 64 bits.
  const Bytes bad[] = {
      {},
      {0x81, 0x03, 0x61, 0x62},
      {0x81, 0x01, 0x61, 0x62},
      Bytes(12, 0x01),
      Bytes(14, 0x01),
      {0x81, 0x02, 0xff, 0xfe},
      {0x81, 0x80},
      {0x81, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02},
  };
  // A non-minimal LEB128 length is still the exact length.
  EXPECT_TRUE(read_container_id(Bytes{0x81, 0x82, 0x00, 0x61, 0x62}).ok());
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    auto got = read_container_id(bad[i]);
    ASSERT_FALSE(got.ok()) << i;
    EXPECT_EQ(got.error().to_string(), "Decode error: (Decode container id failed)");
  }
}

TEST(RootNames, Rule) {
  EXPECT_FALSE(is_valid_root_name(""));
  EXPECT_FALSE(is_valid_root_name("a/b"));
  // The explicit length 3 keeps the NUL and the 'b'; from the bare literal the string would be
  // just "a", a valid name.
  EXPECT_FALSE(is_valid_root_name(std::string("a\0b", 3)));
  // The mergeable prefix is refused only as a whole and only at the start; the two checks below
  // have it at the end and without its colon.
  EXPECT_FALSE(is_valid_root_name("\xF0\x9F\xA4\x9D:x"));
  EXPECT_TRUE(is_valid_root_name("x\xF0\x9F\xA4\x9D:"));
  EXPECT_TRUE(is_valid_root_name("\xF0\x9F\xA4\x9Dx"));
  EXPECT_TRUE(is_valid_root_name("cues"));
}

TEST(ContainerIdOrder, RootsFirstAndEquality) {
  auto a = ContainerID::root("a", ContainerType::map());
  auto n = ContainerID::normal(ID{0, 0}, ContainerType::map());
  EXPECT_LT(a, n);
  // Two unknown kinds with the same name stay distinct by their code.
  EXPECT_NE(ContainerID::root("a", ContainerType::from_code(7)), ContainerID::root("a", ContainerType::from_code(8)));
  EXPECT_EQ(std::hash<ContainerID>{}(a), std::hash<ContainerID>{}(ContainerID::root("a", ContainerType::map())));
}

#if GTEST_HAS_DEATH_TEST
TEST(ContainerIdDeathTest, InvalidRootNameStops) {
  // The pattern is a regular expression: the four backslashes reach it as two and match the single
  // one printed before the 0.
  EXPECT_DEATH(new_root("a/b", ContainerType::map()),
               "Invalid root container name, it should not be empty or contain '/' or '\\\\0'");
}
#endif

}  // namespace
}  // namespace kelm
