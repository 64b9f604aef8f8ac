/*
 * Covers the document value type: equality, sharing of payloads on copy, size estimates, very deep
 * nesting, default values by container kind, and the text forms used for binary data and container
 * ids. Lists are shared between copies until one is changed, and several tests compare handles to
 * prove it. Deep values are built iteratively and must also be compared, measured and destroyed
 * without using stack per level.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kelm/core/kelm_value.hpp"

namespace kelm {
namespace {

TEST(ValueEquality, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  KelmMap m1{{"a", KelmValue(1)}, {"b", KelmValue(true)}};
  KelmMap m2;
  m2.emplace("b", KelmValue(true));
  m2.emplace("a", KelmValue(1));
  KelmMap m3 = m1;
  m3.emplace("c", KelmValue());
  struct Case {
    KelmValue a, b;
    bool equal;
  };
  // Equality differs from plain `==` on doubles in that NaN equals NaN whatever its sign. Types
  // are not converted, so 1.0 and the integer 1 differ. Map insertion order is ignored, list order
  // is not, and a key holding null is not the same as a missing key.
  const Case cases[] = {
      {KelmValue(nan), KelmValue(-nan), true},
      {KelmValue(0.0), KelmValue(-0.0), true},
      {KelmValue(1.0), KelmValue(1), false},
      {KelmValue::string("ab"), KelmValue::binary({'a', 'b'}), false},
      {KelmValue::map(m1), KelmValue::map(m2), true},
      {KelmValue::map(m1), KelmValue::map(m3), false},
      {KelmValue::list({KelmValue(1), KelmValue(2)}), KelmValue::list({KelmValue(2), KelmValue(1)}), false},
      {KelmValue::container(ContainerID::root("a", ContainerType::from_code(7))),
       KelmValue::container(ContainerID::root("a", ContainerType::from_code(8))), false},
      {KelmValue(), KelmValue(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(value_eq(c.a, c.b), c.equal) << debug_string(c.a) << " " << debug_string(c.b);
}

TEST(ValueClone, CopyOnWriteIsShallow) {
  KelmValue inner = KelmValue::list({KelmValue(1)});
  KelmValue outer = KelmValue::list({inner});
  KelmValue copy = outer;
  EXPECT_TRUE(copy.list_value().same_handle(outer.list_value()));
  // `make_mut` gives `copy` a list of its own before the push, so `outer` keeps one element. Only
  // that level is duplicated: the inner list is still the same handle in both.
  copy.list_value().make_mut().push_back(KelmValue(2));
  EXPECT_EQ(outer.as_list().size(), 1u);
  EXPECT_EQ(copy.as_list().size(), 2u);
  EXPECT_TRUE(copy.as_list()[0].list_value().same_handle(outer.as_list()[0].list_value()));
}

TEST(ValueEstimate, WorkedExamples) {
  EXPECT_EQ(estimate_value_size(KelmValue()), 24u);
  std::string s;
  s.reserve(10);
  const std::uint64_t string_capacity = s.capacity();  // the library may round the reservation up
  EXPECT_EQ(estimate_value_size(KelmValue(KelmStringValue(std::move(s)))), 64u + string_capacity);
  EXPECT_EQ(estimate_value_size(KelmValue::list({})), 64u);
  // A root container counts the 24 of a bare value plus its name: 24 + 5 = 29.
  EXPECT_EQ(estimate_value_size(KelmValue::container(ContainerID::root("abcde", ContainerType::map()))), 29u);

  // A map adds its header, 64 per entry and each key's reserved bytes, then its values.
  std::string key = "a key longer than any inline string buffer";
  key.reserve(100);
  KelmMap m;
  m.emplace(std::move(key), KelmValue::string("v"));
  const KelmValue map = KelmValue::map(std::move(m));
  // Read from the key stored in the map, since that is the string the estimate measures.
  const std::uint64_t key_capacity = map.as_map().begin()->first.capacity();
  EXPECT_GE(key_capacity, 100u);
  // The entry's value is added less 24, the amount a bare null reports.
  EXPECT_EQ(estimate_value_size(map), 24u + 48 + 64 + key_capacity + estimate_value_size(KelmValue::string("v")) - 24);
}

TEST(ValueDeep, MillionLevelsWithoutRecursion) {
  auto build = [] {
    KelmValue v = KelmValue::list({});
    for (int i = 0; i < 1000000; ++i) v = KelmValue::list({std::move(v)});
    return v;
  };
  KelmValue a = build();
  // Built separately so that the two share no handles and the comparison has to go down through
  // the levels.
  KelmValue b = build();
  EXPECT_TRUE(value_eq(a, b));
  EXPECT_GT(estimate_value_size(a), 1000000u);
  // Leaving the scope destroys both without exhausting the stack.
}

TEST(EmptyValues, OfEveryKind) {
  EXPECT_TRUE(value_eq(empty_value_of_kind(ContainerType::text()), KelmValue::string("")));
  EXPECT_TRUE(empty_value_of_kind(ContainerType::map()).is_map());
  EXPECT_TRUE(empty_value_of_kind(ContainerType::tree()).is_list());
  EXPECT_TRUE(empty_value_of_kind(ContainerType::movable_list()).is_list());
  EXPECT_TRUE(empty_value_of_kind(ContainerType::counter()).is_double());
  // A code without a known default yields null rather than an error.
  EXPECT_TRUE(empty_value_of_kind(ContainerType::from_code(9)).is_null());
}

TEST(Base64, DecodeTable) {
  struct Case {
    std::string text;
    std::optional<Bytes> bytes;
    std::string error;
  };
  // Padding must end the text and the unused bits must be zero. In "YQ==" the Q is 010000 and its
  // last four bits are dropped; R is 010001 and would lose a set bit, so "YR==" is refused. With
  // one `=` two bits are dropped, which rejects J (001001) in "YWJ=".
  const Case cases[] = {
      {"", Bytes{}, ""},
      {"YQ==", Bytes{0x61}, ""},
      {"YWI=", Bytes{0x61, 0x62}, ""},
      {"YWJj", Bytes{0x61, 0x62, 0x63}, ""},
      {"abc", std::nullopt, "Invalid binary base64 length"},
      {"Y=ab", std::nullopt, "Invalid binary base64 character"},
      {"YW!j", std::nullopt, "Invalid binary base64 character"},
      {"YQ=a", std::nullopt, "Invalid binary base64 padding"},
      {"YR==", std::nullopt, "Invalid binary base64 non-zero padding bits"},
      {"YWJ=", std::nullopt, "Invalid binary base64 non-zero padding bits"},
      {"YW!=", std::nullopt, "Invalid binary base64 character"},
  };
  for (const auto& c : cases) {
    auto got = decode_binary_base64(c.text);
    if (c.bytes) {
      ASSERT_TRUE(got.ok()) << c.text;
      EXPECT_EQ(*got, *c.bytes);
      // Since stray bits are refused, an accepted text is the one the encoder produces.
      EXPECT_EQ(encode_binary_base64(*got), c.text);
    } else {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_EQ(got.error(), c.error) << c.text;
    }
  }
}

TEST(TaggedText, BinaryAndContainer) {
  const std::string prefix = "\xF0\x9F\xA6\x9C:binary:";
  EXPECT_EQ(binary_from_tagged_text(prefix + "YQ=="), (Bytes{0x61}));
  EXPECT_FALSE(binary_from_tagged_text(prefix + "YR=="));
  EXPECT_FALSE(binary_from_tagged_text("YQ=="));
  // The tag alone is a valid empty binary, distinct from the missing result for bad or untagged
  // text.
  EXPECT_EQ(binary_from_tagged_text(prefix), Bytes{});
  auto cid = container_from_tagged_text("\xF0\x9F\xA6\x9C:cid:root-cues:Map");
  ASSERT_TRUE(cid);
  EXPECT_EQ(*cid, ContainerID::root("cues", ContainerType::map()));
  EXPECT_FALSE(container_from_tagged_text("cid:root-cues:Map"));
  EXPECT_EQ(binary_to_tagged_text(Bytes{0x61}), prefix + "YQ==");
}

TEST(ValueDebug, Forms) {
  EXPECT_EQ(debug_string(KelmValue()), "Null");
  EXPECT_EQ(debug_string(KelmValue(1.5)), "Double(1.5)");
  EXPECT_EQ(debug_string(KelmValue(1.0)), "Double(1.0)");
  // printf's %g layout of the shortest digits.
  for (const auto& [value, text] : std::vector<std::pair<double, std::string>>{
           {100.0, "Double(1e+02)"}, {0.0001, "Double(0.0001)"}, {0.00001, "Double(1e-05)"},
           {-0.0, "Double(-0.0)"}, {123456789.0, "Double(123456789.0)"}, {1.25e-300, "Double(1.25e-300)"},
           {0.1, "Double(0.1)"}, {-2.5, "Double(-2.5)"}}) {
    // The precision is the number of shortest digits, and the exponent form is used when the
    // exponent reaches it or is below -4. 100 has one digit and exponent 2, giving `1e+02`;
    // 123456789 has nine digits and exponent 8, so it stays plain and gains `.0`.
    EXPECT_EQ(debug_string(KelmValue(value)), text);
  }
  // The shared payloads print under their own names.
  EXPECT_EQ(debug_string(KelmValue::list({KelmValue(3), KelmValue::string("a")})),
            "List(KelmListValue([I64(3), String(KelmStringValue(\"a\"))]))");
  EXPECT_EQ(debug_string(KelmValue::map({{"k", KelmValue(true)}})), "Map(KelmMapValue({\"k\": Bool(true)}))");
  EXPECT_EQ(debug_string(KelmValue::binary({1, 2})), "Binary(KelmBinaryValue([1, 2]))");
}

}  // namespace
}  // namespace kelm
