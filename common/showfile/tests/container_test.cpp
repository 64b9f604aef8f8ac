/*
 * Pins down the text forms and reading rules of the show file container: version names, socket
 * addresses, backend settings, envelope layouts and base64. The show member is plain JSON here, so
 * envelope rules are exercised without the reader of a real show. Error messages are compared as
 * whole strings, so rewording one in a parser, the decoder or the JSON engine fails these tests.
 */
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "common/showfile/base64.hpp"
#include "common/showfile/envelope.hpp"
#include "common/showfile/schema_version.hpp"

namespace container_test {

namespace {

using namespace wrenfold;
namespace json = boost::json;
using AnyShow = json::value;  // the show member kept as it is
using Current = EncodedWfxFile<AnyShow>;
using OldestLayout = EncodedWfxFile<AnyShow, EnvelopeKeys::V0_7_1>;
using SnakeLayout = EncodedWfxFile<AnyShow, EnvelopeKeys::V0_7_5>;

TEST(SchemaVersion, NamesOrdinalsAndParsing) {
  EXPECT_EQ(schema_version_ordinal(FileSchemaVersion::V0_13_0), 0u);
  // These two neighbours guard the newest-first order inside the 0.10 group, where a swap would
  // leave both end positions intact.
  EXPECT_EQ(schema_version_ordinal(FileSchemaVersion::V0_10_1), 8u);
  EXPECT_EQ(schema_version_ordinal(FileSchemaVersion::V0_10_0), 9u);
  EXPECT_EQ(schema_version_ordinal(FileSchemaVersion::V0_7_1), 18u);
  for (std::size_t i = 0; i < kFileSchemaVersionCount; ++i) {
    auto parsed = parse_file_schema_version(kFileSchemaVersionNames[i]);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(schema_version_ordinal(*parsed), i);
  }
  // Matching is exact: "V0_9_1" is well formed but not in the table, and the others differ by
  // case, form, a trailing space or being empty.
  for (const char* bad : {"V0_9_1", "v0_9_6", "0.9.6", "V0_13_0 ", ""}) {
    auto parsed = parse_file_schema_version(bad);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), std::string("Unknown schema version: ") + bad);
  }
  // Display is pure text editing, so the unlisted "V0_14_2" works too, and a lower-case "v" is
  // kept.
  const std::pair<const char*, const char*> display[] = {
      {"V0_7_1", "0.7.1"}, {"V0_13_0", "0.13.0"}, {"V0_14_2", "0.14.2"}, {"VV1_2", "V1.2"}, {"1_2", "1.2"}, {"v0_1", "v0.1"}};
  for (const auto& [text, shown] : display) EXPECT_EQ(schema_version_display(text), shown);
}

TEST(BackendData, SocketTexts) {
  const char* refused[] = {"localhost:8006", "127.0.0.1", "127.0.0.1:70000", "[::1]:8006", " 127.0.0.1:8006",
                           "127.0.0.1:8006 ", "256.0.0.1:1", "01.0.0.1:1", "1.2.3:4", "1.2.3.4:"};
  for (const char* text : refused) EXPECT_FALSE(parse_socket_address_v4(text).ok()) << text;
  // A lone 0 is a valid octet, since the leading-zero rule applies from two digits on.
  auto any = parse_socket_address_v4("0.0.0.0:9000");
  ASSERT_TRUE(any.ok());
  EXPECT_EQ(any->port, 9000);
  EXPECT_EQ(socket_address_text(default_backend_data().networking.osc_server_socket), "127.0.0.1:8006");
}

TEST(BackendData, ReadRules) {
  struct Case {
    const char* backend;
    bool reads;
  };
  // Unknown keys are ignored at both levels, while state names are case-sensitive. A record may
  // also be an array of its members in field order: the outer brackets stand for the backend data,
  // the inner ones for its networking member, and both inner values are still required.
  const Case cases[] = {
      {R"({"networking":{"osc_server_socket":"0.0.0.0:9000","osc_server_state":"Enabled","comment":1},"x":2})", true},
      {R"({"networking":{"osc_server_socket":"127.0.0.1:8006"}})", false},
      {R"({})", false},
      {R"(null)", false},
      {R"({"networking":{"osc_server_socket":8006,"osc_server_state":"Enabled"}})", false},
      {R"({"networking":{"osc_server_socket":"127.0.0.1:8006","osc_server_state":"enabled"}})", false},
      {R"({"networking":{"osc_server_socket":"127.0.0.1:8006","osc_server_state":true}})", false},
      {R"([["127.0.0.1:8006","Disabled"]])", true},
      {R"([["127.0.0.1:8006"]])", false},
  };
  for (const auto& c : cases) {
    auto result = legacy::read_value<BackendData>(json::parse(c.backend));
    EXPECT_EQ(result.ok(), c.reads) << c.backend;
  }
  EXPECT_EQ(legacy::read_value<BackendData>(json::parse("{}")).error(), "missing field `networking`");
  // The state is missing here as well, yet the wrong type of the socket is what gets reported.
  EXPECT_EQ(legacy::read_value<BackendData>(json::parse(R"({"networking":{"osc_server_socket":1}})")).error(),
            "invalid type: integer `1`, expected IPv4 socket address");
}

TEST(Envelope, LayoutKeysRequirementsAndDefaults) {
  // Gives the required keys alone, so that backend data and schema version must come from their
  // defaults.
  auto current = legacy::read_value<Current>(json::parse(R"({"showFile":{},"pdf":"","appVersion":"1.0"})"));
  ASSERT_TRUE(current.ok());
  EXPECT_EQ(current->backend_data, default_backend_data());
  EXPECT_EQ(current->schema_version, FileSchemaVersion::V0_13_0);

  struct Case {
    const char* text;
    const char* error;  // empty: reads
  };
  // An absent `backendData` takes the default, but an explicit null or an empty object is an
  // error. In array form a short input reports the position of the first required member it lacks,
  // not its own length: two and three elements both give 3, the index of `appVersion`. An array
  // that is too long reports its real length, as with 6. A repeated `pdf` key is accepted.
  const Case camel[] = {
      {R"({"showFile":{},"pdf":"","appVersion":"1","backendData":null})", "invalid type: null, expected struct BackendData"},
      {R"({"showFile":{},"pdf":"","appVersion":"1","backendData":{}})", "missing field `networking`"},
      {R"({"showFile":{},"pdf":""})", "missing field `appVersion`"},
      {R"({"show_file":{},"pdf":"","app_version":"1"})", "missing field `showFile`"},
      {R"({"showFile":{},"pdf":5,"appVersion":"1"})", "invalid type: integer `5`, expected a string"},
      {R"({"showFile":{},"pdf":"","appVersion":"1","schemaVersion":"V9"})",
       "unknown variant `V9`, expected one of `V0_13_0`, `V0_12_4`, `V0_12_2`, `V0_12_1`, `V0_12_0`, `V0_11_0`, "
       "`V0_10_3`, `V0_10_2`, `V0_10_1`, `V0_10_0`, `V0_9_6`, `V0_9_5`, `V0_9_4`, `V0_9_3`, `V0_9_2`, `V0_8_5`, "
       "`V0_8_3`, `V0_7_5`, `V0_7_1`"},
      {R"([{},""])", "invalid length 3, expected struct EncodedWfxFile with 5 elements"},
      {R"([{},"",{"networking":["127.0.0.1:8006","Disabled"]}])",
       "invalid length 3, expected struct EncodedWfxFile with 5 elements"},
      {R"([{},"",{"networking":["127.0.0.1:8006","Disabled"]},"1"])", ""},
      {R"([{},"",{"networking":["127.0.0.1:8006","Disabled"]},"1","V0_13_0",6])",
       "invalid length 6, expected fewer elements in array"},
      {R"({"comment":[1],"showFile":{},"pdf":"a","pdf":"","appVersion":"1"})", ""},
  };
  for (const auto& c : camel) {
    auto result = legacy::read_value<Current>(json::parse(c.text));
    // Success is mapped to the empty string, so one comparison covers both an unexpected error and
    // an unexpected success.
    EXPECT_EQ(result.ok() ? std::string() : result.error(), c.error) << c.text;
  }
  // This layout has snake_case keys but already requires the application version, unlike the
  // oldest one below.
  const Case snake[] = {
      {R"({"show_file":{},"pdf":""})", "missing field `app_version`"},
      {R"({"showFile":{},"pdf":"","appVersion":"1"})", "missing field `show_file`"},
      {R"({"show_file":{},"pdf":"","app_version":"1"})", ""},
  };
  for (const auto& c : snake) {
    auto result = legacy::read_value<SnakeLayout>(json::parse(c.text));
    EXPECT_EQ(result.ok() ? std::string() : result.error(), c.error) << c.text;
  }
  // The schema version falls back to V0_13_0 even in the oldest layout; the default does not
  // follow the key style.
  auto oldest = legacy::read_value<OldestLayout>(json::parse(R"({"show_file":{},"pdf":"QQ=="})"));
  ASSERT_TRUE(oldest.ok());
  EXPECT_EQ(oldest->app_version, "");
  EXPECT_EQ(oldest->schema_version, FileSchemaVersion::V0_13_0);
  auto pair = legacy::read_value<OldestLayout>(json::parse(R"([{},""])"));
  ASSERT_TRUE(pair.ok());
  // The oldest layout has four fields, with no backend data, and `pdf` at index 1 is the first
  // required one missing.
  EXPECT_EQ(legacy::read_value<OldestLayout>(json::parse(R"([{}])")).error(),
            "invalid length 1, expected struct EncodedWfxFile with 4 elements");
  EXPECT_EQ(legacy::read_value<OldestLayout>(json::parse(R"([{},"","1","V0_7_1",5])")).error(),
            "invalid length 5, expected fewer elements in array");
}

TEST(Base64, StrictStandardForm) {
  const std::pair<const char*, const char*> round[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                                                       {"\xff\xfe\x00", "//4A"}};
  for (const auto& [bytes, text] : round) {
    // The last sample ends in a zero byte, where `strlen` would stop at 2, so its length is given
    // as 3.
    const std::string raw(bytes, std::string_view(text) == "//4A" ? 3 : std::strlen(bytes));
    EXPECT_EQ(base64_encode(raw), text);
    auto back = base64_decode(text);
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(*back, raw);
  }
  // Offsets count characters from zero. "Zh==" fails because h is 33, whose low four bits must be
  // zero when one byte is encoded; g, 32, is the valid form. In "Zg==Zm9v" the padding is refused
  // for standing before the final block, and in "Zg=a" because a character follows it.
  const std::pair<const char*, const char*> refused[] = {
      {"Zg", "Invalid input length. 2 characters, not a multiple of 4; the last block, from offset 0, has 2 of 4 "
             "characters."},
      {"Zm9vZm9vZm9", "Invalid input length. 11 characters, not a multiple of 4; the last block, from offset 8, has "
                      "3 of 4 characters."},
      {"Zm9v\nZm9v", "Invalid input length. 9 characters, not a multiple of 4; the first character outside the "
                     "alphabet is symbol 10 at offset 4."},
      {"Zm9\n", "Invalid symbol 10, offset 3."},
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "Invalid last symbol 57, offset 2."},
      {"Z===", "Invalid symbol 61, offset 1."},
      {"Zg==Zm9v", "Invalid symbol 61, offset 2."},
      {"Zg=a", "Invalid padding."},
      {"Zm-v", "Invalid symbol 45, offset 2."},
  };
  for (const auto& [text, error] : refused) {
    auto result = base64_decode(text);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error(), error) << text;
  }
}

TEST(Base64, LongTextsDecodeInOnePassAndFaultsKeepTheirOffsets) {
  // Longer than one encoding piece, every tail length.
  for (std::size_t size : {std::size_t{3 * 65536 + 1}, std::size_t{3 * 65536 * 2 + 2}, std::size_t{3 * 65536 * 2}}) {
    std::string bytes(size, '\0');
    // The pattern repeats after 1792 bytes, which does not divide the 196608 bytes of a piece, so
    // a repeated or misplaced piece would change the result.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    std::string pieces;
    std::size_t count = 0;
    base64_encode_pieces(bytes, [&](std::string_view piece) {
      // A full piece turns 196608 bytes into 262144 characters, exactly this bound.
      EXPECT_LE(piece.size(), std::size_t{256} << 10);
      pieces.append(piece);
      ++count;
    });
    EXPECT_GE(count, 2u);
    const std::string text = base64_encode(bytes);
    EXPECT_EQ(pieces, text);
    auto back = base64_decode(text);
    ASSERT_TRUE(back.ok()) << size;
    EXPECT_EQ(*back, bytes);
  }
  // 30000 bytes give 40000 characters without padding, so offset 5000 opens a block in the middle.
  // The fast loop only notices that some character was bad; the exact offset comes from decoding
  // the whole text again with the strict path.
  std::string text = base64_encode(std::string(30000, 'x'));
  text[5000] = '-';
  EXPECT_EQ(base64_decode(text).error(), "Invalid symbol 45, offset 5000.");
  // Overwrites the same place, leaving a single fault. "=" has no value in the decode table, so
  // the fast loop catches it like any foreign character.
  text[5000] = '=';
  EXPECT_EQ(base64_decode(text).error(), "Invalid symbol 61, offset 5000.");
  // One extra byte makes the text end in "eA==". Changing A to B sets the lowest unused bit at
  // offset 40001. Decoding the last block alone would report offset 1, so this checks that the
  // error counts from the start of the text.
  text = base64_encode(std::string(30001, 'x'));
  text[text.size() - 3] = 'B';  // unused bits set in the last block
  EXPECT_EQ(base64_decode(text).error(), "Invalid last symbol 66, offset " + std::to_string(text.size() - 3) + ".");
}

}  // namespace

}  // namespace container_test
