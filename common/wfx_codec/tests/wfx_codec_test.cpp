#include "common/wfx_codec/wfx_codec.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace wfx_codec_test {

namespace {

using namespace wrenfold;
namespace json = boost::json;
using Kind = ShowFileReadError::Kind;

const std::string kParseText =
    "Error parsing the file contents. Please check the file for corruption or incompatibilities";

const std::string kShow =
    R"({"cues":[],"settings":{"cueScale":1.0,"cueDestinationScale":1.0,"independantNumbersForCueCategories":false,)"
    R"("networkDestinations":[],"timers":[],"disabledWarningTypes":[]}})";

std::string current_file(const std::string& pdf = "QQ==", const std::string& extra = "") {
  return R"({"showFile":)" + kShow + R"(,"pdf":")" + pdf + R"(","appVersion":"0.13.0")" + extra +
         R"(,"schemaVersion":"V0_13_0"})";
}

TEST(WfxCodec, ErrorKindsAndDisplayTexts) {
  struct Case {
    std::string text;
    Kind kind;
    std::string display;
  };
  const Case cases[] = {
      {"{\"showFile\":", Kind::Parse, kParseText},
      {"\xEF\xBB\xBF" + current_file(), Kind::Parse, kParseText},
      {current_file() + " x", Kind::Parse, kParseText},
      {std::string(200, '[') + std::string(200, ']'), Kind::Parse, kParseText},
      {"{\"a\":\"\xff\"}", Kind::Io, "IO error: stream did not contain valid UTF-8"},
      {R"({"schemaVersion":"V0_14_0"})", Kind::NewerVersion,
       "This file was created with a newer version of Wrenfold (schema version: V0_14_0). Please update your app to "
       "open this file."},
      {R"({"schemaVersion":"v0_13_0"})", Kind::NewerVersion,
       "This file was created with a newer version of Wrenfold (schema version: v0_13_0). Please update your app to "
       "open this file."},
      {R"({"schemaVersion":""})", Kind::NewerVersion,
       "This file was created with a newer version of Wrenfold (schema version: ). Please update your app to open "
       "this file."},
      {current_file("QQ"), Kind::Io,
       "IO error: Error decoding PDF: Invalid input length. 2 characters, not a multiple of 4; the last block, from "
       "offset 0, has 2 of 4 characters."},
      {current_file("QQ==\\nQQ=="), Kind::Io,
       "IO error: Error decoding PDF: Invalid input length. 9 characters, not a multiple of 4; the first character "
       "outside the alphabet is symbol 10 at offset 4."},
      {current_file("QR=="), Kind::Io, "IO error: Error decoding PDF: Invalid last symbol 82, offset 1."},
      {R"({"showFile":{},"pdf":"","appVersion":"1","backendData":null,"schemaVersion":"V0_13_0"})", Kind::Parse,
       kParseText},
  };
  for (const auto& c : cases) {
    auto result = decode_wfx_text(c.text);
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error().kind, c.kind) << c.text;
    EXPECT_EQ(result.error().display(), c.display) << c.text;
  }
  EXPECT_EQ(kParseText.size(), 90u);
}

TEST(WfxCodec, DeclaredVersionLookup) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"({"schemaVersion":"V0_13_0"})", "V0_13_0"},
      {R"({"schema_version":"V0_7_5"})", "V0_7_5"},
      {R"({"schemaVersion":"V0_12_4","schema_version":"V0_7_5"})", "V0_12_4"},
      {R"({"schemaVersion":3,"schema_version":"V0_7_5"})", std::nullopt},
      {R"({})", std::nullopt},
      {R"(["V0_13_0"])", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(declared_version_text(json::parse(text)), expected) << text;
}

TEST(WfxCodec, CurrentFileRoundTripsThroughTheCompactLayout) {
  const std::string text = current_file(
      "JVBERg==", R"(,"backendData":{"networking":{"osc_server_socket":"0.0.0.0:9000","osc_server_state":"Enabled"}})");
  auto decoded = decode_wfx_text(text);
  ASSERT_TRUE(decoded.ok()) << decoded.error().detail;
  EXPECT_EQ(decoded->pdf, "%PDF");
  EXPECT_EQ(decoded->schema_version, FileSchemaVersion::V0_13_0);
  decoded->schema_version = FileSchemaVersion::V0_9_6;  // never consulted by the writer
  const std::string written = encode_wfx_text(*decoded, "0.13.1");
  std::string show;
  write_show_file_json(decoded->show_file, show);
  EXPECT_EQ(written, R"({"showFile":)" + show +
                         R"(,"pdf":"JVBERg==","backendData":{"networking":{"osc_server_socket":)"
                         R"("0.0.0.0:9000","osc_server_state":"Enabled"}},"appVersion":"0.13.1","schemaVersion":"V0_13_0"})");
  auto again = decode_wfx_text(written);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->show_file, decoded->show_file);
  EXPECT_EQ(again->backend_data, decoded->backend_data);

  DecodedWfxFile empty;
  empty.show_file = default_show_file();
  std::string default_show;
  write_show_file_json(empty.show_file, default_show);
  EXPECT_EQ(encode_wfx_text(empty, ""),
            R"({"showFile":)" + default_show + R"(,"pdf":"","backendData":{"networking":{"osc_server_socket":)"
            R"("127.0.0.1:8006","osc_server_state":"Disabled"}},"appVersion":"","schemaVersion":"V0_13_0"})");
}

TEST(WfxCodec, OlderVersionsAreReadWithTheirOwnLayouts) {
  auto result = decode_wfx_text(R"({"showFile":{},"pdf":"","appVersion":"0.10","schemaVersion":"V0_10_1"})");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, Kind::Parse);
  EXPECT_EQ(result.error().detail, "missing field `cues`");
  // An envelope array names no version: it is a V0_7_1 file, with the default backend data.
  auto oldest = decode_wfx_text(R"([{"cues":[]},""])");
  ASSERT_TRUE(oldest.ok()) << oldest.error().detail;
  EXPECT_EQ(oldest->schema_version, FileSchemaVersion::V0_7_1);
  EXPECT_EQ(oldest->backend_data, default_backend_data());
  EXPECT_TRUE(oldest->show_file.cues.empty());
}

}  // namespace

}  // namespace wfx_codec_test
