// The record rules on two small records of this test, in text mode and value mode.
#include "common/json/json_test_support.hpp"

#include <gtest/gtest.h>

namespace wrenfold::json::testing {

enum class Shade { light, dark, deep };

// All three fields are required, so these initialisers never stand in for a missing one.
struct Spot {
  float x = 0;
  float y = 0;
  std::uint32_t page = 0;
};

struct Item {
  Uuid id;
  std::string name;
  std::optional<std::string> note;
  std::vector<Shade> shades;
  // Not zero, so that a kept default can be told from a zeroed field: input without "time" must
  // give 7.
  std::int64_t time = 7;
  std::map<std::string, Spot> spots;
};

// These belong in the namespace of the types, because read_as and write_as reach them by
// unqualified calls that are resolved through the argument's type.
WF_JSON_DECLARE(Shade)
WF_JSON_DECLARE(Spot)
WF_JSON_DECLARE(Item)

}  // namespace wrenfold::json::testing

namespace wrenfold::json {
// A specialisation must stand in a namespace enclosing its template, hence the switch out of
// testing. It must also come before the WF_JSON_ENUM and WF_JSON_RECORD lines, whose functions use
// it.
template <>
struct EnumTraits<testing::Shade> {
  // Keep the order of the enumerators: read_enum casts the index of the name to Shade and
  // enum_name indexes by the value, so "deep" at 2 is Shade::deep.
  static constexpr std::string_view names[] = {"light", "dark", "deep"};
};
template <>
struct RecordTraits<testing::Spot> {
  static constexpr std::string_view name = "Spot";
  // The order here is both that of the array form and that of the written keys: [0.5,0.25,2] sets
  // x, y, page.
  static constexpr auto fields = std::make_tuple(required("x", &testing::Spot::x), required("y", &testing::Spot::y),
                                                 required("page", &testing::Spot::page));
};
template <>
struct RecordTraits<testing::Item> {
  static constexpr std::string_view name = "Item";
  // "note" may be left out of an object but not of an array, so the shortest array that reads has
  // three elements. The last three fields may be missing in both forms.
  static constexpr auto fields = std::make_tuple(
      required("id", &testing::Item::id), required("name", &testing::Item::name),
      nullable("note", &testing::Item::note), defaulted("shades", &testing::Item::shades),
      defaulted("time", &testing::Item::time), defaulted("spots", &testing::Item::spots));
};
}  // namespace wrenfold::json

namespace wrenfold::json::testing {
WF_JSON_ENUM(Shade)
WF_JSON_RECORD(Spot)
WF_JSON_RECORD(Item)

namespace {

// Holds its own JSON quotes, so it can be spliced into a text as a complete string value.
constexpr const char* kId = "\"67e55044-10b1-426f-9247-bb680e5fe0c8\"";

std::string id_item(const std::string& rest) { return std::string("{\"id\":") + kId + rest + "}"; }

// Where a row gives two outcomes, the first is for reading the text and the second for the parsed
// value. They part on a repeated "x": the text reader stops at the second key, while the value
// holds only the last, 2.0. For f32, -3.40282356e38 lies past the largest float but below 2^128 -
// 2^103, so it is clamped; -3.4028235677973366e38 is that bound itself and is refused.
TEST(RecordCodecTest, SpotForms) {
  expect_record_cases<Spot>({
      {"[0.5,0.25,2]", "ok: {\"x\":0.5,\"y\":0.25,\"page\":2}", ""},
      {"{\"page\":2,\"y\":1,\"x\":0.1,\"other\":[{\"deep\":nul}]}", "expected ident at line 1 column 45",
       "unparsable: expected ident at line 1 column 45"},
      {"{\"page\":2,\"y\":1,\"x\":0.1,\"other\":{\"q\":[]}}", "ok: {\"x\":0.1,\"y\":1.0,\"page\":2}", ""},
      {"[0.5,0.25,2,7]", "trailing characters at line 1 column 13", "invalid length 4, expected fewer elements in array"},
      {"[0.5,0.25,2,]", "trailing comma at line 1 column 13", "unparsable: trailing comma at line 1 column 13"},
      {"[]", "invalid length 0, expected struct Spot with 3 elements at line 1 column 2", ""},
      {"[1,\n2]", "invalid length 2, expected struct Spot with 3 elements at line 2 column 2", ""},
      {"{\"x\":1,\"y\":2}", "missing field `page` at line 1 column 13", ""},
      {"{}", "missing field `x` at line 1 column 2", ""},
      {"{\"x\":1,\"x\":2,\"y\":2,\"page\":1}", "duplicate field `x` at line 1 column 10",
       "ok: {\"x\":2.0,\"y\":2.0,\"page\":1}"},
      {"{\"x\":1,\"y\":2,\"page\":3.0}", "invalid type: floating point `3.0`, expected u32 at line 1 column 23", ""},
      {"{\"x\":1,\"y\":2,\"page\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 22", ""},
      {"{\"x\":1,\"y\":2,\"page\":4294967296}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 30", ""},
      {"{\"x\":1,\"y\":2,\"page\":\"3\"}", "invalid type: string \"3\", expected u32 at line 1 column 23", ""},
      {"{\"x\":null,\"y\":2,\"page\":1}", "invalid type: null, expected f32 at line 1 column 9", ""},
      {"{\"x\":1e39,\"y\":2,\"page\":1}",
       "invalid value: floating point `1e39`, expected a finite f32 for field `x` at line 1 column 9", ""},
      {"{\"x\":3.4028235e38,\"y\":-3.40282356e38,\"page\":1}",
       "ok: {\"x\":3.4028235e38,\"y\":-3.4028235e38,\"page\":1}", ""},
      {"{\"x\":1,\"y\":-3.4028235677973366e38,\"page\":1}",
       "invalid value: floating point `-3.4028235677973366e38`, expected a finite f32 for field `y` at line 1 column 33",
       ""},
      {"5", "invalid type: integer `5`, expected struct Spot at line 1 column 1", ""},
      {"\"a\\\"b\"", "invalid type: string \"a\\\"b\", expected struct Spot at line 1 column 6", ""},
      {"true", "invalid type: boolean `true`, expected struct Spot at line 1 column 4", ""},
      {"[1,2,3] x", "trailing characters at line 1 column 9", "unparsable: trailing characters at line 1 column 9"},
  });
}

// Maps are written by key text, so "b" then "a" comes out as "a", "b". A unit variant may also be
// an object with a null payload, as {"deep":null}. For a second "name" holding null, the text
// reader fails on the key before seeing the null, whereas the value mode finds only the null and
// reports its type.
TEST(RecordCodecTest, ItemFieldsDefaultsAndNesting) {
  // Left without its closing brace so that rows can append fields. It is 55 characters long, which
  // fixes the columns: a repeated "name" after the comma fills 57 to 62, and the error is at 62.
  const std::string base = std::string("{\"id\":") + kId + ",\"name\":\"n\"";
  expect_record_cases<Item>({
      {base + "}",
       "ok: {\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\",\"name\":\"n\",\"note\":null,\"shades\":[],\"time\":7,"
       "\"spots\":{}}",
       ""},
      {std::string("[\"{67E55044-10B1-426F-9247-BB680E5FE0C8}\",\"n\",\"memo\",[\"dark\",{\"deep\":null}],-3,"
                   "{\"b\":[1,2,3],\"a\":{\"x\":1,\"y\":2,\"page\":0}}]"),
       "ok: {\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\",\"name\":\"n\",\"note\":\"memo\",\"shades\":[\"dark\","
       "\"deep\"],\"time\":-3,\"spots\":{\"a\":{\"x\":1.0,\"y\":2.0,\"page\":0},\"b\":{\"x\":1.0,\"y\":2.0,\"page\":3}}}",
       ""},
      {std::string("[") + kId + ",\"n\"]", "invalid length 2, expected struct Item with 6 elements at line 1 column 44",
       ""},
      {std::string("[") + kId + ",\"n\",null]",
       "ok: {\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\",\"name\":\"n\",\"note\":null,\"shades\":[],\"time\":7,"
       "\"spots\":{}}",
       ""},
      {"{\"name\":\"n\"}", "missing field `id` at line 1 column 12", ""},
      {"{\"id\":42}", "invalid type: integer `42`, expected a formatted UUID string at line 1 column 8", ""},
      {"{\"id\":\"67e55044\"}", "UUID parsing failed: invalid length: found 8 at line 1 column 16", ""},
      {base + ",\"name\":null}", "duplicate field `name` at line 1 column 62", "invalid type: null, expected a string"},
      {base + ",\"shades\":null}", "invalid type: null, expected a sequence at line 1 column 69", ""},
      {base + ",\"shades\":[\"pale\"]}",
       "unknown variant `pale`, expected one of `light`, `dark`, `deep` at line 1 column 72", ""},
      {base + ",\"shades\":[{\"dark\":1}]}", "invalid type: integer `1`, expected unit at line 1 column 75", ""},
      {base + ",\"shades\":[{}]}", "expected value at line 1 column 68",
       "invalid value: map, expected map with a single key"},
      {base + ",\"shades\":[{\"dark\":null,\"deep\":null}]}", "expected value at line 1 column 78",
       "invalid value: map, expected map with a single key"},
      {base + ",\"shades\":[3]}", "expected value at line 1 column 67", "invalid type: integer `3`, expected string or map"},
      {base + ",\"time\":1.5}", "invalid type: floating point `1.5`, expected i64 at line 1 column 66", ""},
      {base + ",\"time\":18446744073709551615}",
       "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 83", ""},
      {base + ",\"spots\":[]}", "invalid type: sequence, expected a map at line 1 column 64", ""},
      {base + ",\"spots\":{\"a\":{}}}", "missing field `x` at line 1 column 71", ""},
  });
}

TEST(RecordCodecTest, GenericValueNumberForms) {
  Item item;
  // The sign decides the form of a signed integer in a generic value: -5 is held as int64, and 5
  // further down as uint64.
  item.time = -5;
  item.spots["s"] = Spot{0.1f, 2, 3};
  auto v = to_json_value(item);
  EXPECT_TRUE(v.at("time").is_int64());
  EXPECT_TRUE(v.at("spots").at("s").at("page").is_uint64());
  // Compared with the widened float, since the double 0.1 is a different number.
  EXPECT_EQ(v.at("spots").at("s").at("x").as_double(), static_cast<double>(0.1f));
  item.time = 5;
  EXPECT_TRUE(to_json_value(item).at("time").is_uint64());
  // Both routes give the same keys in the same order and differ only in x, which the value holds
  // as a double. Swapping the three characters of the first "0.1" for the double's digits must
  // make the texts equal, so nothing written before x may contain "0.1".
  EXPECT_EQ(to_compact_text(to_json_value(item)), write_json_text(item).replace(
      write_json_text(item).find("0.1"), 3, "0.10000000149011612"));
}

}  // namespace
}  // namespace wrenfold::json::testing
