/*
 * Exercises the legacy reading engine end to end on a few sample types. Each test parses JSON
 * text, hands it to `read_value`, which picks a codec by type, and compares the value or the whole
 * error text. The Record, EnumNames and TaggedUnion specialisations supply the tables those codecs
 * work from, so they have to stand before the tests that instantiate them. Some tests also write a
 * value back and compare the serialised text.
 */
#include "common/legacy/engine/engine.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sample {

using wrenfold::legacy::UnitVariant;

// The codec casts a name's index to the enumerator and indexes the names with the enumerator, so
// the values must stay 0, 1, 2 in the order of the EnumNames array below.
enum class Visibility { visible, hidden, skipped };
enum class Direction { countUp, countDown };
enum class WindowKind { Pdf, Widgets, OscLog, OutgoingOscLog };

struct Point {
  float x{};
  float y{};
  std::uint32_t page{};
};

// Returns something other than an empty vector, so a test can tell this builder from the `M{}`
// fallback.
std::vector<std::string> default_tags() { return {"flag"}; }

// `note` and `owner` have the same C++ type but are declared with different presence below: a
// short array may leave out `owner` but not `note`.
struct Category {
  std::uint32_t id{};
  std::string name;
  std::optional<std::string> note;
  std::vector<std::string> tags;
  std::optional<std::string> owner;
};

struct Flag {
  bool flagged{};
  std::optional<std::string> note;
};
// Deriving from UnitVariant is what makes the codec write this alternative as its bare name and
// refuse any data other than null.
struct Clock : UnitVariant {};
// The codec takes the alternatives from `decltype(U::value)`, so the member has to be called
// `value`, and their order has to match the TaggedUnion names.
struct Extension {
  std::variant<Flag, Clock> value;
};

// All fields are declared defaulted below, so an error case can supply just the one key it is
// about.
struct Holder {
  std::map<std::uint32_t, Visibility> visibility;
  std::map<WindowKind, Point> windows;
  std::vector<Extension> extensions;
  double zoom{};
  std::int32_t offset{};
};

}  // namespace sample

namespace wrenfold::legacy {

template <>
struct Record<sample::Point> {
  // Error texts use this name and not the C++ type's, which is why the cases below expect "struct
  // PagePoint".
  static constexpr std::string_view name = "PagePoint";
  static auto fields() {
    using T = sample::Point;
    // The order here sets the array positions and also which absent key is reported: {"page":1}
    // lacks both x and y, and x is named because it comes first.
    return field_table(required("x", &T::x), required("y", &T::y), required("page", &T::page));
  }
};
template <>
struct Record<sample::Category> {
  static constexpr std::string_view name = "CueCategory";
  static auto fields() {
    using T = sample::Category;
    // The JSON key is independent of the member's name: "fullName" fills `name`. `owner` has no
    // builder, so its default is an empty optional.
    return field_table(required("id", &T::id), required("fullName", &T::name), optional("note", &T::note),
                       defaulted("tags", &T::tags, &sample::default_tags), defaulted("owner", &T::owner));
  }
};
template <>
struct Record<sample::Flag> {
  static constexpr std::string_view name = "FlagExtensionData";
  static auto fields() {
    using T = sample::Flag;
    return field_table(required("flagged", &T::flagged), defaulted("note", &T::note));
  }
};
template <>
struct Record<sample::Holder> {
  static constexpr std::string_view name = "Holder";
  static auto fields() {
    using T = sample::Holder;
    return field_table(defaulted("visibility", &T::visibility), defaulted("windows", &T::windows),
                       defaulted("extensions", &T::extensions), defaulted("zoom", &T::zoom),
                       defaulted("offset", &T::offset));
  }
};
template <>
struct EnumNames<sample::Visibility> {
  static constexpr std::array<std::string_view, 3> names{"visible", "hidden", "skipped"};
};
template <>
struct EnumNames<sample::Direction> {
  static constexpr std::array<std::string_view, 2> names{"countUp", "countDown"};
};
template <>
struct EnumNames<sample::WindowKind> {
  static constexpr std::array<std::string_view, 4> names{"Pdf", "Widgets", "OscLog", "OutgoingOscLog"};
};
template <>
struct TaggedUnion<sample::Extension> {
  // Matched to the variant by index: "flag" is 0 and selects Flag, "clock" is 1 and selects Clock.
  // A count that differs from the alternatives stops the build through the codec's static_assert.
  static constexpr std::array<std::string_view, 2> names{"flag", "clock"};
};

}  // namespace wrenfold::legacy

namespace engine_test {
namespace {

using namespace wrenfold::legacy;
namespace json = boost::json;

// Returns "(read)" when the input reads without error, so a case expecting a message fails with a
// clear difference. `json::parse` throws on malformed text, so each input has to be valid JSON
// even when the reader should refuse it.
template <class T>
std::string error_of(const char* text) {
  auto result = read_value<T>(json::parse(text));
  if (result) return "(read)";
  return result.error();
}

struct ErrorCase {
  const char* input;
  const char* error;
};

// The bad "x" in {"x":"1","page":1} is reported before the absent y, since absent keys are settled
// only after all entries are read. 4294967296 is 2^32, one past the largest u32. 7.0 fails by type
// and not by range, as a number written as floating point is no integer here. [1,2] reports index
// 2, the first missing element, whereas [1,2,3,4] reports its full size, 4.
TEST(LegacyEngine, RecordErrorsHaveTheExactTexts) {
  const ErrorCase cases[] = {
      {"null", "invalid type: null, expected struct PagePoint"},
      {"true", "invalid type: boolean `true`, expected struct PagePoint"},
      {"3", "invalid type: integer `3`, expected struct PagePoint"},
      {"1.5", "invalid type: floating point `1.5`, expected struct PagePoint"},
      {R"("a\"b\n")", R"(invalid type: string "a\"b\n", expected struct PagePoint)"},
      {R"({"x":1})", "missing field `y`"},
      {R"({"page":1})", "missing field `x`"},
      {R"({"x":"1","page":1})", "invalid type: string \"1\", expected f32"},
      {R"({"x":1,"y":2,"page":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"x":1,"y":2,"page":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"x":1,"y":2,"page":7.0})", "invalid type: floating point `7.0`, expected u32"},
      {R"({"x":1e39,"y":2,"page":1})", "invalid value: floating point `1e39`, expected a finite f32"},
      {"[]", "invalid length 0, expected struct PagePoint with 3 elements"},
      {"[1,2]", "invalid length 2, expected struct PagePoint with 3 elements"},
      {"[1,2,3,4]", "invalid length 4, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<sample::Point>(c.input), c.error) << c.input;
}

TEST(LegacyEngine, ReadsKeyedAndPositionalForms) {
  // Keys come out of declaration order and "junk" is skipped whatever it holds. The integer 10 is
  // accepted for a float member.
  auto keyed = read_value<sample::Point>(json::parse(R"({"page":3,"junk":{"x":null},"y":0.25,"x":10})"));
  ASSERT_TRUE(keyed.ok()) << keyed.error();
  EXPECT_EQ(keyed->x, 10.0f);
  EXPECT_EQ(keyed->y, 0.25f);
  EXPECT_EQ(keyed->page, 3u);
  auto positional = read_value<sample::Point>(json::parse("[1, 2.5, 7]"));
  ASSERT_TRUE(positional.ok());
  EXPECT_EQ(positional->page, 7u);
}

TEST(LegacyEngine, AbsentOptionalAndDefaultedFields) {
  auto keyed = read_value<sample::Category>(json::parse(R"({"id":1,"fullName":"Sound"})"));
  ASSERT_TRUE(keyed.ok());
  EXPECT_FALSE(keyed->note.has_value());
  // The key is absent, so the field is settled through `default_tags` instead of being read.
  EXPECT_EQ(keyed->tags, std::vector<std::string>{"flag"});
  // A defaulted field given null is read, and fails; an optional one takes none.
  EXPECT_EQ(error_of<sample::Category>(R"({"id":1,"fullName":"x","tags":null})"),
            "invalid type: null, expected a sequence");
  EXPECT_TRUE(read_value<sample::Category>(json::parse(R"({"id":1,"fullName":"x","note":null})")).ok());
  // Positional: a missing optional element is an error, a missing defaulted one is not, and
  // the reported position moves past defaulted fields.
  EXPECT_EQ(error_of<sample::Category>(R"([1,"x"])"), "invalid length 2, expected struct CueCategory with 5 elements");
  // The explicit null fills position 2, the optional `note`. Positions 3 and 4 are past the end of
  // the array, but both fields are defaulted, so they are settled.
  auto full = read_value<sample::Category>(json::parse(R"([1,"x",null])"));
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->tags, std::vector<std::string>{"flag"});
  EXPECT_FALSE(full->owner.has_value());
  // A bad value before a missing required key wins over the missing key.
  EXPECT_EQ(error_of<sample::Category>(R"({"note":5})"), "invalid type: integer `5`, expected a string");
}

// An object's size is checked before its key is looked up, so {} and the two-key object give the
// same message. In {"visible":1} the name is found first and only then is the data refused for not
// being null.
TEST(LegacyEngine, EnumerationsAndTaggedUnions) {
  const ErrorCase cases[] = {
      {R"("bogus")", "unknown variant `bogus`, expected one of `visible`, `hidden`, `skipped`"},
      {R"({"visible":1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"visible":null,"hidden":null})", "invalid value: map, expected map with a single key"},
      {"3", "invalid type: integer `3`, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<sample::Visibility>(c.input), c.error) << c.input;
  EXPECT_EQ(error_of<sample::Direction>(R"("up")"), "unknown variant `up`, expected `countUp` or `countDown`");
  EXPECT_EQ(*read_value<sample::Visibility>(json::parse(R"({"hidden":null})")), sample::Visibility::hidden);
  EXPECT_EQ(*read_value<sample::Visibility>(json::parse(R"("skipped")")), sample::Visibility::skipped);

  auto clock = read_value<sample::Extension>(json::parse(R"("clock")"));
  ASSERT_TRUE(clock.ok());
  EXPECT_EQ(clock->value.index(), 1u);
  // A plain string carries no data, and Flag needs some, so the name is recognised but the form is
  // refused.
  EXPECT_EQ(error_of<sample::Extension>(R"("flag")"), "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(error_of<sample::Extension>(R"({"timer":{}})"), "unknown variant `timer`, expected `flag` or `clock`");
  // Two layers are read here: the key selects Flag, then the array is read by position as a Flag
  // record, with the missing `note` settled to none.
  auto flag = read_value<sample::Extension>(json::parse(R"({"flag":[true]})"));
  ASSERT_TRUE(flag.ok()) << flag.error();
  EXPECT_TRUE(std::get<sample::Flag>(flag->value).flagged);
  // Writing does not keep the form that was read: the positional [true] comes back as a keyed
  // object, with the empty optional as null.
  EXPECT_EQ(json::serialize(write_value(*flag)), R"({"flag":{"flagged":true,"note":null}})");
  EXPECT_EQ(json::serialize(write_value(*clock)), R"("clock")");
}

// A numeric key must first be a number literal, without spaces, and only then suit the key type:
// "-1" and "1.5" pass the first step and fail the second with the ordinary integer messages.
// Enumeration keys are matched by exact case, so "pdf" is unknown. 2147483648 is one past the
// largest i32. In the last case the first extension reads, yet the second one's error fails the
// whole record.
TEST(LegacyEngine, MapsByTextNumberAndEnumerationKeys) {
  const ErrorCase cases[] = {
      {R"({"visibility":{"abc":"visible"}})", "invalid value: expected key to be a number in quotes"},
      {R"({"visibility":{" 1":"visible"}})", "invalid value: expected key to be a number in quotes"},
      {R"({"visibility":{"1 ":"visible"}})", "invalid value: expected key to be a number in quotes"},
      {R"({"visibility":{"-1":"visible"}})", "invalid value: integer `-1`, expected u32"},
      {R"({"visibility":{"1.5":"visible"}})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"windows":{"pdf":[1,2,3]}})",
       "unknown variant `pdf`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`"},
      {R"({"visibility":null})", "invalid type: null, expected a map"},
      {R"({"zoom":"3"})", "invalid type: string \"3\", expected f64"},
      {R"({"offset":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"extensions":[{"flag":[true]},{"flag":{}}]})", "missing field `flagged`"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<sample::Holder>(c.input), c.error) << c.input;

  auto holder = read_value<sample::Holder>(
      json::parse(R"({"visibility":{"5":"hidden","05":"visible","8":"visible"},"zoom":3,"windows":{"Widgets":[1,2,3]}})"));
  ASSERT_FALSE(holder.ok());  // "05" is no JSON number literal
  holder = read_value<sample::Holder>(
      json::parse(R"({"visibility":{"5":"hidden","8":"visible"},"zoom":3,"windows":{"Widgets":[1,2,3]}})"));
  ASSERT_TRUE(holder.ok()) << holder.error();
  EXPECT_EQ(holder->zoom, 3.0);
  EXPECT_EQ(holder->visibility.at(5), sample::Visibility::hidden);
  EXPECT_EQ(holder->windows.at(sample::WindowKind::Widgets).page, 3u);
  // Members are written in declaration order, so `windows` precedes `zoom` although the input had
  // them the other way round. Absent members appear with their defaults, and Boost serialises
  // floating point numbers in exponent form, 3 as 3E0.
  EXPECT_EQ(json::serialize(write_value(*holder)),
            R"({"visibility":{"5":"hidden","8":"visible"},"windows":{"Widgets":{"x":1E0,"y":2E0,"page":3}},)"
            R"("extensions":[],"zoom":3E0,"offset":0})");
}

TEST(LegacyEngine, FloatsNarrowAndKeepTheirSign) {
  auto narrowed = read_value<float>(json::parse("0.1"));
  ASSERT_TRUE(narrowed.ok());
  EXPECT_EQ(*narrowed, 0.1f);
  auto negative_zero = read_value<float>(json::parse("-0.0"));
  ASSERT_TRUE(negative_zero.ok());
  // -0.0 compares equal to 0.0, so only the sign bit shows that the sign was kept.
  EXPECT_TRUE(std::signbit(*negative_zero));
  // Just above the largest float still rounds to it; far above would be an infinity.
  EXPECT_EQ(*read_value<float>(json::parse("3.4028235e38")), std::numeric_limits<float>::max());
  // 3.5e38 lies beyond the largest float, about 3.4028235e38, by far more than rounding could
  // absorb.
  EXPECT_FALSE(read_value<float>(json::parse("3.5e38")).ok());
  // 2^64 - 1 has no exact double. The expected literal rounds to the same nearest value, 2^64, so
  // the two compare equal.
  EXPECT_EQ(*read_value<double>(json::parse("18446744073709551615")), 18446744073709551615.0);
}

TEST(LegacyEngine, UntaggedUnionTriesAlternativesInOrder) {
  // Reads the point from an object only. `read_value` would also take an array, and [1,2,4] below
  // would then match as a point.
  auto as_point = [](const json::value& v) -> ReadResult<std::string> {
    WF_TRY(auto p, read_record_object<sample::Point>(v));
    return std::string("point ") + std::to_string(p.page);
  };
  auto as_number = [](const json::value& v) -> ReadResult<std::string> {
    WF_TRY(auto n, read_value<std::uint32_t>(v));
    return std::string("number ") + std::to_string(n);
  };
  auto read = [&](const char* text) {
    // The unary plus turns each lambda into the plain function pointer that the list holds, so the
    // alternatives cannot capture anything.
    return read_untagged<std::string>(json::parse(text), "CueDestination", {+as_point, +as_number});
  };
  EXPECT_EQ(*read(R"({"x":1,"y":2,"page":4})"), "point 4");
  // The point reader refuses a bare number, its error is dropped, and the second alternative
  // supplies the result.
  EXPECT_EQ(*read("7"), "number 7");
  EXPECT_EQ(read("[1,2,4]").error(), "data did not match any variant of untagged enum CueDestination");
  // Neither alternative takes 7.0: it is no object, and u32 refuses floating point numbers even
  // when they are whole.
  EXPECT_EQ(read("7.0").error(), "data did not match any variant of untagged enum CueDestination");
}

}  // namespace
}  // namespace engine_test
