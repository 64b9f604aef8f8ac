/*
 * Checks to_json_text and to_json_value against fixed texts, then reads their output back through
 * from_json_value. The cases cover number and string forms, a comma-decimal locale, map order,
 * tagged binaries and containers, and nesting deep enough that a recursive walk would endanger the
 * call stack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <boost/json.hpp>

#include "base/numbers/testing/comma_decimal_locale.hpp"
#include "kelm/json/value_json.hpp"

namespace kelm {
namespace {

// The UTF-8 bytes of U+1F99C, given as escapes so that the constant does not depend on the source
// encoding. The writer passes bytes from 0x80 up through unescaped, so they show up unchanged in
// the expected texts.
const std::string kParrot = "\xF0\x9F\xA6\x9C";

TEST(ValueJsonText, WorkedExamples) {
  struct Case {
    KelmValue value;
    std::string text;
  };
  const Case cases[] = {
      {KelmValue(1.0), "1.0"},
      {KelmValue(std::numeric_limits<double>::quiet_NaN()), "null"},
      {KelmValue(std::numeric_limits<double>::infinity()), "null"},
      {KelmValue(-5), "-5"},
      {KelmValue(0.1), "0.1"},
      {KelmValue(1e20), "1e20"},
      {KelmValue(1.5e-7), "1.5e-7"},
      {KelmValue(123456.75), "123456.75"},
      {KelmValue(-0.0), "-0.0"},
      {KelmValue(0.00012), "0.00012"},
      {KelmValue(), "null"},
      {KelmValue(true), "true"},
      {KelmValue::string("a\tb\x01\"\\\n"), "\"a\\tb\\u0001\\\"\\\\\\n\""},
      {KelmValue::list({}), "[]"},
      {KelmValue::map({}), "{}"},
      {KelmValue::list({KelmValue(1), KelmValue::list({KelmValue::string("x")})}), "[1,[\"x\"]]"},
      {KelmValue::container(ContainerID::root("cues", ContainerType::map())),
       "\"" + kParrot + ":cid:root-cues:Map\""},
      {KelmValue::binary({0, 255}), "[0,255]"},
      {KelmValue::binary({}), "[]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_json_text(c.value), c.text) << debug_string(c.value);
    // The expected text is parsed and serialized again because Boost.JSON may spell a double
    // differently from to_json_text; this way one serializer writes both sides.
    EXPECT_EQ(boost::json::serialize(to_json_value(c.value)), boost::json::serialize(boost::json::parse(c.text)))
        << debug_string(c.value);
  }
  // A single byte fills 8 of the 24 bits of a base64 group, hence the two padding signs.
  EXPECT_EQ(to_json_text(KelmValue::binary({0x61}), BinaryJsonForm::TaggedText), "\"" + kParrot + ":binary:YQ==\"");
}

TEST(ValueJsonText, DoublesAreWrittenTheSameUnderACommaDecimalLocale) {
  WF_ENTER_COMMA_DECIMAL_LOCALE(locale);
  const KelmValue values = KelmValue::list({KelmValue(120.5), KelmValue(-0.25), KelmValue(1.5e-7), KelmValue(1e20)});
  EXPECT_EQ(to_json_text(values), "[120.5,-0.25,1.5e-7,1e20]");
  // debug_string has its own exponent spelling (1.5e-07, 1e+20), so it needs a separate
  // expectation under the same locale.
  EXPECT_EQ(debug_string(values), "List(KelmListValue([Double(120.5), Double(-0.25), Double(1.5e-07), Double(1e+20)]))");
}

TEST(ValueJsonText, MapOrderIsIterationOrderInBothForms) {
  KelmValue map = KelmValue::map({{"first", KelmValue(1)}, {"second", KelmValue(2)}});
  // The expected text is built by iterating the same map, since the iteration order is not fixed
  // across standard libraries.
  std::string expected = "{";
  bool comma = false;
  for (const auto& [k, v] : map.as_map()) {
    expected += (comma ? ",\"" : "\"") + k + "\":" + std::to_string(v.as_i64());
    comma = true;
  }
  expected += "}";
  EXPECT_EQ(to_json_text(map), expected);
  EXPECT_EQ(boost::json::serialize(to_json_value(map)), expected);
}

TEST(ValueJsonRoundTrip, BinariesAndContainersComeBack) {
  KelmMap m;
  m.emplace("bytes", KelmValue::binary({0, 1, 255}));
  m.emplace("child", KelmValue::container(ContainerID::normal(ID{12, 3}, ContainerType::list())));
  m.emplace("list", KelmValue::list({KelmValue(1.5), KelmValue(-7), KelmValue(), KelmValue(false)}));
  m.emplace("text", KelmValue::string("plain"));
  KelmValue value = KelmValue::map(std::move(m));
  const auto tagged = BinaryJsonForm::TaggedText;
  EXPECT_TRUE(value_eq(from_json_value(to_json_value(value, tagged)), value));
  EXPECT_TRUE(value_eq(from_json_value(boost::json::parse(to_json_text(value, tagged))), value));
  // The default array form is a list of numbers when read back: only the tagged form round-trips.
  KelmValue as_array = from_json_value(to_json_value(KelmValue::binary({1})));
  EXPECT_TRUE(as_array.is_list());
}

TEST(ValueJsonDeep, NoRecursion) {
  KelmValue v = KelmValue::list({});
  for (int i = 0; i < 100000; ++i) v = KelmValue::list({std::move(v)});
  std::string text = to_json_text(v);
  // The loop wraps the empty list 100000 times, giving 100001 lists of two brackets each and no
  // commas.
  EXPECT_EQ(text.size(), 200002u);
  boost::json::value j = to_json_value(v);
  KelmValue back = from_json_value(j);
  EXPECT_TRUE(value_eq(back, v));
  // boost::json's own destructor of a deep array recurses; release it level by level.
  while (j.is_array() && !j.as_array().empty()) {
    // The child is moved out before j is overwritten, so the array released by the assignment no
    // longer holds the deep remainder.
    boost::json::value inner = std::move(j.as_array()[0]);
    j = std::move(inner);
  }
}

}  // namespace
}  // namespace kelm
