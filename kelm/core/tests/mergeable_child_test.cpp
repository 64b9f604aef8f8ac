/*
 * Builds mergeable child IDs from a parent and a key, takes them apart again, and checks that both
 * directions agree and that malformed paths are refused. A child's name is the prefix plus a path
 * made of its parent's path and the escaped key, so nesting lengthens the name, and the ancestors'
 * names are bounded in total. The marker tests cover a binary value that resolves to the child
 * only together with the parent and key it was computed for. The remaining tests check which
 * parents are accepted.
 */
#include "kelm/core/mergeable_child.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelm::mergeable_child_test {
namespace {

const std::string kPrefix = "\xF0\x9F\xA4\x9D:";
const ContainerID kCues = ContainerID::root("cues", ContainerType::map());
// The negative number makes the path carry a sign: "@z:-1".
const ContainerID kNormalMap = ContainerID::normal(ID{35, -1}, ContainerType::map());

// Joins the prefix and a raw path without going through mergeable_child_id, so a test can name
// paths that function would not write.
ContainerID named(const std::string& path, ContainerType kind = ContainerType::map()) {
  return ContainerID::root(InternalString(kPrefix + path), kind);
}

TEST(MergeableChild, NamesFollowParentAndKey) {
  struct Case {
    ContainerID parent;
    std::string key;
    std::string path;
  };
  const ContainerID child = mergeable_child_id(kCues, "k", ContainerType::map());
  // A root parent is written as "$" and its name, a normal one as "@" and the two numbers of its
  // ID in base 36, so 35 gives "z". In the key ">", "/", "\" and the NUL byte are escaped, which
  // leaves a bare ">" free to separate levels.
  const Case cases[] = {
      {kCues, "k", "$cues>k"},
      {kNormalMap, "k", "@z:-1>k"},
      {child, "x", "$cues>k>x"},
      {kCues, "a>b/c\\d", "$cues>a\\>b\\sc\\\\d"},
      {kCues, std::string("n\0l", 3), "$cues>n\\0l"},
      {ContainerID::normal(ID{0, 0}, ContainerType::map()), "", "@0:0>"},
      {ContainerID::normal(ID{~0ull, INT32_MIN}, ContainerType::map()), "q", "@3w5e11264sgsf:-zik0zk>q"},
  };
  for (const Case& c : cases) {
    ContainerID id = mergeable_child_id(c.parent, c.key, ContainerType::text());
    EXPECT_EQ(id.name().view(), kPrefix + c.path);
    EXPECT_EQ(id.container_type(), ContainerType::text());
    EXPECT_TRUE(is_mergeable_child_id(id)) << c.path;
    auto parts = split_mergeable_child_id(id);
    ASSERT_TRUE(parts) << c.path;
    EXPECT_EQ(parts->parent, c.parent) << c.path;
    EXPECT_EQ(parts->key, c.key);
    EXPECT_EQ(parts->kind, ContainerType::text());
  }
}

TEST(MergeableChild, Base36) {
  std::string out;
  write_base36(out, 0);
  out += ' ';
  write_base36(out, 35);
  out += ' ';
  write_base36(out, 36);
  out += ' ';
  write_base36(out, ~0ull);
  EXPECT_EQ(out, "0 z 10 3w5e11264sgsf");
}

// Each ">" after the first at byte i stands for an ancestor named with i + 5 bytes: with the
// separators at 5, 7, 9, … a chain of 1019 of them adds up to 1047522 bytes, of 1020 to 1049570.
TEST(MergeableChild, AncestorTotalAtItsBound) {
  auto chain = [](int separators) {
    std::string path = "$cues";
    for (int i = 0; i < separators; ++i) path += ">k";
    return named(path);
  };
  // 2^20 is 1048576, which lies between the two totals.
  EXPECT_TRUE(is_mergeable_child_id(chain(1019)));
  EXPECT_FALSE(is_mergeable_child_id(chain(1020)));
  EXPECT_FALSE(split_mergeable_child_id(chain(1020)));
}

TEST(MergeableChild, InvalidPathsAreNoChildren) {
  // A number has one accepted spelling: an uppercase digit, a leading zero and "-0" fail, as do
  // values one past the unsigned 64-bit or signed 32-bit range. An empty root name, a bare "/" in
  // the key and an unknown or unfinished escape fail too.
  const char* invalid[] = {"$>k", ">k", "@Z:1>k", "@01:1>k", "@1:-0>k", "$a\\sb>k", "k", "@1>k", "@1:>k",
                           "@3w5e11264sgsg:1>k", "@1:zik0zk>k", "@1:-zik0zl>k", "$cues>a/b", "$cues>a\\q",
                           "$cues>a\\", "#x>k"};
  for (const char* path : invalid) {
    EXPECT_FALSE(is_mergeable_child_id(named(path))) << path;
    EXPECT_FALSE(split_mergeable_child_id(named(path))) << path;
  }
  EXPECT_TRUE(is_mergeable_child_id(named("@0:0>")));
  EXPECT_TRUE(is_mergeable_child_id(named("@1:-zik0zk>k")));
  EXPECT_FALSE(is_mergeable_child_id(ContainerID::root("cues", ContainerType::map())));
  EXPECT_FALSE(is_mergeable_child_id(kNormalMap));
  // A root parent that would itself carry the mergeable prefix.
  EXPECT_FALSE(is_mergeable_child_id(named("$" + kPrefix + "x>k")));
}

TEST(MergeableChild, AncestorNamesAreBounded) {
  // Each level adds one separator; the ancestors' names sum to roughly depth^2 * key/2 bytes.
  const std::string key(1000, 'a');
  ContainerID id = kCues;
  int depth = 0;
  while (depth < 100) {
    // Building does not refuse an ID past the bound, so the loop has to ask is_mergeable_child_id.
    // Counted as in AncestorTotalAtItsBound, depth 46 sums to 1036485 bytes and depth 47 to
    // 1082541, so the loop ends at 46.
    ContainerID next = mergeable_child_id(id, key, ContainerType::map());
    if (!is_mergeable_child_id(next)) break;
    EXPECT_TRUE(is_valid_mergeable_parent(id));
    id = next;
    ++depth;
  }
  EXPECT_GT(depth, 10);
  EXPECT_LT(depth, 100);
  EXPECT_FALSE(is_mergeable_child_id(mergeable_child_id(id, key, ContainerType::map())));
}

TEST(MergeableChild, MarkerBytes) {
  struct Case {
    ContainerID parent;
    ContainerType kind;
    Bytes bytes;
  };
  // Literal bytes pin the encoding: a changed computation would still pass the round trip below,
  // but would no longer match markers written earlier.
  const Case cases[] = {
      {kCues, ContainerType::text(), {0x00, 0x4B, 0x4D, 0x01, 0x02, 0xC7, 0xF0, 0xEA}},
      {kNormalMap, ContainerType::map(), {0x00, 0x4B, 0x4D, 0x01, 0x00, 0x2E, 0xB4, 0xCB}},
  };
  for (const Case& c : cases) {
    KelmValue marker = mergeable_marker_value(c.parent, "k", c.kind);
    EXPECT_EQ(marker.as_binary(), c.bytes);
    EXPECT_EQ(mergeable_marker_kind(c.parent, "k", marker), c.kind);
    KelmValue resolved = resolve_map_value(c.parent, "k", marker);
    ASSERT_TRUE(resolved.is_container());
    EXPECT_EQ(resolved.as_container(), mergeable_child_id(c.parent, "k", c.kind));
  }
}

TEST(MergeableChild, NonMarkersStayValues) {
  const KelmValue good = mergeable_marker_value(kCues, "k", ContainerType::list());
  Bytes kind6 = good.as_binary();
  kind6[4] = 6;
  Bytes nine = good.as_binary();
  nine.push_back(0);
  const KelmValue others[] = {KelmValue::binary(kind6), KelmValue::binary(nine), KelmValue::string("k"),
                              KelmValue::null()};
  for (const KelmValue& v : others) {
    EXPECT_FALSE(mergeable_marker_kind(kCues, "k", v));
    EXPECT_EQ(resolve_map_value(kCues, "k", v), v);
  }
  // Computed for another key or another parent.
  EXPECT_FALSE(mergeable_marker_kind(kCues, "other", good));
  EXPECT_EQ(resolve_map_value(kCues, "other", good), good);
  EXPECT_FALSE(mergeable_marker_kind(kNormalMap, "k", good));
  // A parent that is no map cannot hold mergeable children.
  ContainerID list = ContainerID::root("cues", ContainerType::list());
  // The marker is computed for this same list and key, so the parent's type is what gets it
  // refused.
  EXPECT_FALSE(mergeable_marker_kind(list, "k", mergeable_marker_value(list, "k", ContainerType::list())));
}

TEST(MergeableChild, ValidParents) {
  EXPECT_TRUE(is_valid_mergeable_parent(kCues));
  EXPECT_TRUE(is_valid_mergeable_parent(kNormalMap));
  EXPECT_TRUE(is_valid_mergeable_parent(mergeable_child_id(kCues, "k", ContainerType::map())));
  EXPECT_FALSE(is_valid_mergeable_parent(ContainerID::normal(ID{1, 1}, ContainerType::list())));
  EXPECT_FALSE(is_valid_mergeable_parent(ContainerID::root("", ContainerType::map())));
  // The name has the prefix but its path has an empty root name, so it is no mergeable child and
  // is not taken for an ordinary root either.
  EXPECT_FALSE(is_valid_mergeable_parent(named("$>k")));
}

#if GTEST_HAS_DEATH_TEST
TEST(MergeableChildDeathTest, ParentMustBeAMap) {
  // EXPECT_DEATH runs the call in a child process, so the panic does not end the test run.
  EXPECT_DEATH(mergeable_child_id(ContainerID::root("l", ContainerType::list()), "k", ContainerType::map()),
               "mergeable child parent must be a map");
}
#endif

}  // namespace
}  // namespace kelm::mergeable_child_test
