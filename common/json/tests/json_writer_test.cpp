/*
 * Pins the exact bytes JsonWriter appends to the string it is given, and in two tests parses text
 * with parse_json_text too, so that writer and reader agree on one form of JSON.
 */
#include "common/json/json_writer.hpp"

#include <limits>

#include <boost/json/value.hpp>
#include <gtest/gtest.h>

#include "common/json/text_reader.hpp"

namespace wrenfold::json {
namespace {

TEST(JsonWriterTest, CompactWithCommasAndEscapes) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.key("s");
  w.string("q\"b\\n\n\t\x01\x1f/\xc3\xa9\x7f");
  w.key("list");
  w.begin_array();
  w.u64(18446744073709551615ull);
  w.i64(-5);
  w.f32(0.1f);
  // The float is widened to double before it is written, so the digits of the nearest float show:
  // 0.10000000149011612, where f32 gives 0.1.
  w.f64(0.1f);
  w.f64(2.0);
  w.boolean(false);
  w.null();
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.end_array();
  w.end_object();
  EXPECT_EQ(out,
            "{\"s\":\"q\\\"b\\\\n\\n\\t\\u0001\\u001f/\xc3\xa9\x7f\",\"list\":[18446744073709551615,-5,0.1,"
            "0.10000000149011612,2.0,false,null,{},[]]}");
}

TEST(JsonWriterTest, NeverWritesWhatTheReaderRefuses) {
  std::string out;
  JsonWriter w(out);
  w.begin_array();
  // JSON has no text for NaN or infinity: NaN becomes 0.0, an infinity the largest finite number
  // of its width with its sign kept.
  w.f32(std::numeric_limits<float>::quiet_NaN());
  w.f32(std::numeric_limits<float>::infinity());
  w.f64(-std::numeric_limits<double>::infinity());
  w.value(boost::json::value(std::numeric_limits<double>::infinity()));
  w.end_array();
  EXPECT_EQ(out, "[0.0,3.4028235e38,-1.7976931348623157e308,1.7976931348623157e308]");
  EXPECT_TRUE(parse_json_text(out).ok());
}

// "z" stands before "a" to catch sorting of keys, and 1 beside 1.0 to catch an integer turning
// into a float.
TEST(JsonWriterTest, ValueRoundTripKeepsKeyOrderAndNumberForms) {
  const std::string text = "{\"z\":1,\"a\":[-1,1.0,1e-7,\"\\u0000\"],\"m\":{\"k\":null,\"b\":true}}";
  auto value = parse_json_text(text);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(to_compact_text(*value), "{\"z\":1,\"a\":[-1,1.0,1e-7,\"\\u0000\"],\"m\":{\"k\":null,\"b\":true}}");
}

}  // namespace
}  // namespace wrenfold::json
