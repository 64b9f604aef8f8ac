/*
 * Checks the JSON text reader through parse_json_text() and, for skipping, through a TextReader
 * driven directly. Tables of inputs drive the larger tests, with results compared as compact text
 * or as the full error message with its line and column. The other tests cover number reading
 * under a comma-decimal locale and the nesting limit, which must be the same whether a value is
 * read or skipped. The last test covers a named top-level string that comes back as a view into
 * the input while the value holds an empty string.
 */
#include "common/json/text_reader.hpp"

#include <gtest/gtest.h>

#include "base/numbers/testing/comma_decimal_locale.hpp"
#include "common/json/json_writer.hpp"

namespace wrenfold::json {
namespace {

// Folds success and failure into one string, so a table row needs a single comparison. The "ok: "
// prefix keeps a value from passing for an error, and an unexpected success prints what was
// parsed.
std::string parse_error(std::string_view text) {
  auto r = parse_json_text(text);
  return r ? "ok: " + to_compact_text(*r) : r.error().text();
}

// Integers stay exact while they fit 64 bits and turn into doubles one step beyond:
// 18446744073709551615 is kept, 18446744073709551616 becomes 1.8446744073709552e19. A fraction, an
// exponent or "-0" also gives a double, so 1E2 is written back as 100.0. A repeated key keeps its
// first place and its last value.
TEST(TextReaderTest, ValuesKeepTheirWrittenForm) {
  struct Case {
    const char* text;
    const char* compact;
  };
  const Case cases[] = {
      {" { \"a\" : [ 1 , -2 , 3.0 , 3e0 , true , null ] }\n", "{\"a\":[1,-2,3.0,3.0,true,null]}"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"-0", "-0.0"},
      {"1E2", "100.0"},
      {"\"\\u00e9\\ud83d\\ude00\\n\\\"\\/\"", "\"\xc3\xa9\xf0\x9f\x98\x80\\n\\\"/\""},
      {"{\"b\":1,\"a\":2,\"b\":3}", "{\"b\":3,\"a\":2}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_error(c.text), std::string("ok: ") + c.compact) << c.text;
  }
  // Compact text can't show which integer type was stored, so the types are checked here: without
  // a minus sign the value is unsigned, with one it is signed.
  auto ints = parse_json_text("[5,-5]");
  ASSERT_TRUE(ints.ok());
  EXPECT_TRUE(ints->get_array()[0].is_uint64());
  EXPECT_TRUE(ints->get_array()[1].is_int64());
}

// The desktop shell runs under the user's locale; a German one reads "120.5" through strtod as
// 120. Fractions read, and write back, the same under it.
TEST(TextReaderTest, FractionsSurviveACommaDecimalLocale) {
  WF_ENTER_COMMA_DECIMAL_LOCALE(locale);
  const char* text = "{\"x\":120.5,\"y\":-0.25,\"z\":1.5e-7,\"w\":[2.5,1E2,12345.678]}";
  auto value = parse_json_text(text);
  ASSERT_TRUE(value.ok()) << value.error().text();
  // 120.5 and -0.25 have exact binary forms, so comparing doubles for equality is sound here.
  EXPECT_EQ(value->at("x").as_double(), 120.5);
  EXPECT_EQ(value->at("y").as_double(), -0.25);
  EXPECT_EQ(to_compact_text(*value), "{\"x\":120.5,\"y\":-0.25,\"z\":1.5e-7,\"w\":[2.5,100.0,12345.678]}");
}

// Columns count bytes from 1 and name the byte at fault, or the last byte when the text ends too
// early; empty text gives column 0. Bad UTF-8 is the exception: it is found once the whole string
// is read, so the column is that of the closing quote.
TEST(TextReaderTest, SyntaxErrorsAndPositions) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1]\n\n x", "trailing characters at line 3 column 2"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(TextReaderTest, NestingIsLimited) {
  // Only the prefix is compared, which is enough to tell a parsed value from an error. 127 open
  // brackets are accepted, and the 128th is refused at its own column.
  EXPECT_EQ(parse_error(std::string(127, '[') + std::string(127, ']')).substr(0, 3), "ok:");
  EXPECT_EQ(parse_error(std::string(128, '[') + std::string(128, ']')),
            "recursion limit exceeded at line 1 column 128");
}

TEST(TextReaderTest, SkipValueHandlesDeepNestingAndReportsSyntax) {
  // A skipped value nests as deep as a read one, no deeper.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The reader works on the caller's characters, so the text is a named string that outlives it.
  TextReader deep_reader(deep);
  auto refused = deep_reader.skip_value();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "recursion limit exceeded at line 1 column 128");
  const std::string deepest = std::string(127, '[') + std::string(127, ']');
  TextReader deepest_reader(deepest);
  EXPECT_TRUE(deepest_reader.skip_value().ok());
  // end() fails if a bracket is left over, so this shows that the skip passed all 127 closing
  // brackets.
  EXPECT_TRUE(deepest_reader.end().ok());
  struct Case {
    const char* text;
    const char* error;  // nullptr: skips cleanly to the end
  };
  const Case cases[] = {
      {"{\"a\":[1,{\"b\":null}],\"c\":\"\\u00e9\"}", nullptr},
      {"[]", nullptr},
      {"{}", nullptr},
      {"[1,,2]", "expected value at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 2}", "expected `,` or `}` at line 1 column 8"},
      {"[\"\xff\"]", "invalid unicode code point at line 1 column 4"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
  };
  for (const auto& c : cases) {
    TextReader reader(c.text);
    auto s = reader.skip_value();
    if (!c.error) {
      // skip_value() stops right after one value, so end() is needed to show that nothing was left
      // unread.
      EXPECT_TRUE(s.ok() && reader.end().ok()) << c.text;
    } else {
      ASSERT_FALSE(s.ok()) << c.text;
      EXPECT_EQ(s.error().text(), c.error) << c.text;
    }
  }
}

TEST(TextReaderTest, ADeferredTopLevelStringIsAViewIntoTheText) {
  struct Case {
    // The view points into this string, so the case owns it and the loop below takes the case by
    // reference.
    std::string text;
    const char* compact;            // the value, the deferred member left empty
    std::optional<std::string> raw;  // what the view shows
  };
  // 1000 characters make 125 full eight-byte steps in read_plain_string(), where the short strings
  // never fill one with plain text.
  const std::string long_text(1000, 'Q');
  const Case cases[] = {
      {R"({"a":1,"pdf":"QUJD","b":{"pdf":"x"}})", R"({"a":1,"pdf":"","b":{"pdf":"x"}})", "QUJD"},
      {R"({"pdf":")" + long_text + R"("})", R"({"pdf":""})", long_text},
      {R"({"pdf":""})", R"({"pdf":""})", ""},
      // Escapes, controls and non-ASCII text go through the full reader, into the value.
      {R"({"pdf":"QQ==\nQQ=="})", R"({"pdf":"QQ==\nQQ=="})", std::nullopt},
      {"{\"pdf\":\"\xc3\xa9\"}", "{\"pdf\":\"\xc3\xa9\"}", std::nullopt},
      // The last member of the name is the one the value keeps, and the one the view shows.
      {R"({"pdf":"QUJD","pdf":5})", R"({"pdf":5})", std::nullopt},
      {R"({"pdf":5,"pdf":"QUJD"})", R"({"pdf":""})", "QUJD"},
      {R"([{"pdf":"QUJD"}])", R"([{"pdf":"QUJD"}])", std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> raw;
    auto value = parse_json_text(c.text, "pdf", raw);
    ASSERT_TRUE(value.ok()) << c.text << ": " << value.error().text();
    EXPECT_EQ(to_compact_text(*value), c.compact) << c.text;
    // The view is copied into a string so both sides have one type. An empty optional and an empty
    // string stay different: the first means no view was given, the second that the member was "".
    EXPECT_EQ(raw ? std::optional<std::string>(std::string(*raw)) : std::nullopt, c.raw) << c.text;
    if (raw) {
      // Equal contents could also come from a copy; the pointer range shows that the view lies
      // inside the input.
      EXPECT_TRUE(raw->data() >= c.text.data() && raw->data() + raw->size() <= c.text.data() + c.text.size());
    }
  }
  // Faults keep their texts and places.
  const std::pair<std::string, std::string> faults[] = {
      {R"({"pdf":"QUJD)", "EOF while parsing a string at line 1 column 12"},
      {"{\"pdf\":\"QU\x01JD\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {R"({"pdf":"QUJD"} x)", "trailing characters at line 1 column 16"},
  };
  for (const auto& [text, error] : faults) {
    std::optional<std::string_view> raw;
    auto value = parse_json_text(text, "pdf", raw);
    ASSERT_FALSE(value.ok()) << text;
    EXPECT_EQ(value.error().text(), error) << text;
    // The plain overload must give the same message and place, so deferring a member can't change
    // what a caller reports.
    EXPECT_EQ(value.error().text(), parse_error(text)) << text;
  }
}

}  // namespace
}  // namespace wrenfold::json
