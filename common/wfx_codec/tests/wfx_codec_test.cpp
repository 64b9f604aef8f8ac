/*
 * Checks decoding and encoding of whole show files: error kinds and their messages, version
 * lookup, the exact written layout, and what older versions turn into. Current-version cases are
 * built by current_file around kShow, the V0_10 switch cases by v0_10_file, and the rest spell out
 * their text. Several tests run a table of rows, and a row's text is shown when it fails.
 */
#include "common/wfx_codec/wfx_codec.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace wfx_codec_test {

namespace {

using namespace wrenfold;
namespace json = boost::json;
using Kind = ShowFileReadError::Kind;

// Stands for any Parse error, since display() drops the detail for that kind; a test that cares
// about the cause compares `detail` instead.
const std::string kParseText =
    "Error parsing the file contents. Please check the file for corruption or incompatibilities";

const std::string kShow =
    R"({"cues":[],"settings":{"cueScale":1.0,"cueDestinationScale":1.0,"independantNumbersForCueCategories":false,)"
    R"("networkDestinations":[],"timers":[],"disabledWarningTypes":[]}})";

// `pdf` lands between quotes unescaped, so a caller may pass JSON escapes; the default QQ== is the
// single byte A. `extra` must bring its own leading comma, because it directly follows appVersion.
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
  // The byte ff sits in otherwise well-formed JSON and gives Io, because UTF-8 is checked before
  // parsing. The version rows lack a showFile yet give NewerVersion, because the name is judged
  // before the envelope is read; a lower-case or empty name counts as newer too. In the PDF rows
  // the escaped newline is one character, so 4 + 1 + 4 makes 9, with symbol 10 at offset 4; and R
  // is 17, or 010001, whose last four bits would have to be zero before ==.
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
    // Stopping on an unexpected success keeps error() from being called on a result that has none.
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error().kind, c.kind) << c.text;
    EXPECT_EQ(result.error().display(), c.display) << c.text;
  }
  EXPECT_EQ(kParseText.size(), 90u);
}

TEST(WfxCodec, DeclaredVersionLookup) {
  // schemaVersion wins whenever it is present, even with a value of the wrong type: the number 3
  // gives no version instead of falling back to V0_7_5. An array has no keys to look in.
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
  // JVBERg== is the four bytes %PDF. backendData stands after appVersion here and before it in the
  // written text, so the comparison below also pins the writer's own member order.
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
  // The show's part comes from write_show_file_json, so this pins the envelope around it and not
  // the show's own layout.
  EXPECT_EQ(written, R"({"showFile":)" + show +
                         R"(,"pdf":"JVBERg==","backendData":{"networking":{"osc_server_socket":)"
                         R"("0.0.0.0:9000","osc_server_state":"Enabled"}},"appVersion":"0.13.1","schemaVersion":"V0_13_0"})");
  auto again = decode_wfx_text(written);
  ASSERT_TRUE(again.ok());
  // schema_version is left out of these comparisons because it was changed above, while the
  // written file names V0_13_0.
  EXPECT_EQ(again->show_file, decoded->show_file);
  EXPECT_EQ(again->backend_data, decoded->backend_data);

  // Only the show is set, so the expected text also pins the defaults of the other members: an
  // empty PDF and a server state of Disabled.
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

// A V0_10 file whose categories 5 and 9 carry the old switches false and true, with the user
// "Sam" holding `entry` (after the fields every V0_10 user has).
std::string v0_10_file(const char* version, const std::string& entry) {
  // `entry` needs its own leading comma, since it is placed right after performanceLayout inside
  // Sam's object.
  return R"({"showFile":{"cues":[],"cueCategories":[)"
         R"({"id":5,"fullName":"A","shortHand":"A","color":"#000","visible":false},)"
         R"({"id":9,"fullName":"B","shortHand":"B","color":"#fff","visible":true}],)"
         R"("userSettingsByUsername":{"Sam":{"currentWindow":"pdf","zoomLevel":1.0,"tableViewOptions":{"zoomLevel":1.0},)"
         R"("performanceLayout":{"widgets":[]})" +
         entry +
         R"(}},"settings":{"cueScale":1.0,"cueDestinationScale":1.0,"independantNumbersForCueCategories":false,)"
         R"("performanceCueFollowMode":"alwaysFollow","networkDestinations":[],"timers":[]}},)"
         R"("pdf":"","appVersion":"0.10","schemaVersion":")" +
         version + R"("})";
}

TEST(WfxCodec, V0_10FilesTakeTheOldSwitchesUnlessTheUserKeptAMap) {
  struct Row {
    const char* entry;
    const char* a;  // Sam's visibility of the categories 5 and 9 after reading
    const char* b;
  };
  // Having a cueCategoryVisibility key, whatever it holds, keeps Sam's migrated map; otherwise the
  // switches false and true give hidden and visible, whatever the id list says. In the third row
  // the stored "skipped" does not survive: the result follows the list [5,9], so both are visible.
  const Row rows[] = {
      {R"(,"visibleCueCategoryIds":[5,9])", "hidden", "visible"},
      // The map derived from the (absent, so empty) list: nothing is visible.
      {R"(,"cueCategoryVisibility":{})", "hidden", "hidden"},
      {R"(,"cueCategoryVisibility":{"5":"skipped"},"visibleCueCategoryIds":[5,9])", "visible", "visible"},
      {R"(,"visibleCueCategoryIds":[])", "hidden", "visible"},
      {"", "hidden", "visible"},
  };
  for (const char* version : {"V0_10_0", "V0_10_1"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(version) + " " + row.entry);
      auto read = decode_wfx_text(v0_10_file(version, row.entry));
      ASSERT_TRUE(read.ok()) << read.error().detail;
      const json::value show = show_file_to_value(read->show_file);
      const auto& categories = show.at("cueCategories").as_array();
      ASSERT_EQ(categories.size(), 2u);
      // The expected keys are taken from the read show by position, because the ids there are
      // strings and no longer the numbers 5 and 9. Boost.JSON compares objects without regard to
      // key order.
      json::object want;
      want[categories[0].at("id").as_string()] = row.a;
      want[categories[1].at("id").as_string()] = row.b;
      EXPECT_EQ(show.at("userSettingsByUsername").at("Sam").at("viewSettings").at("cueCategoryVisibility"), want);
    }
  }
}

TEST(WfxCodec, ShowsWithoutAWindowKeepNoZoomOfTheirOwn) {
  struct Row {
    const char* text;
    double zoom;  // the "__default__" user's script zoom after reading
  };
  // The first row names no version and is read as V0_7_1. The three rows without a window expect
  // 0.0, not the 1.0 that a fresh ViewSettings has; the last takes 1.5 from its window.
  const Row rows[] = {
      {R"({"show_file":{"cues":[]},"pdf":""})", 0.0},
      {R"({"show_file":{"cues":[]},"pdf":"","app_version":"","schema_version":"V0_7_5"})", 0.0},
      {R"({"showFile":{"cues":[],"settings":{"cueScale":1,"cueDestinationScale":1}},"pdf":"","appVersion":"",)"
       R"("schemaVersion":"V0_8_3"})",
       0.0},
      {R"({"showFile":{"cues":[],"settings":{"cueScale":1,"cueDestinationScale":1},"window":{"currentWindow":"pdf",)"
       R"("zoomLevel":1.5,"independantNumbersForCueCategories":false,"tableViewOptions":{"zoomLevel":1},)"
       R"("performanceLayout":{"widgets":[]}}},"pdf":"","appVersion":"","schemaVersion":"V0_8_3"})",
       1.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto read = decode_wfx_text(row.text);
    ASSERT_TRUE(read.ok()) << read.error().detail;
    // `user` refers into `read`, so it is valid only within this pass of the loop.
    const UserSettings& user = read->show_file.userSettingsByUsername.at("__default__");
    EXPECT_EQ(user.viewSettings.zoomLevel, row.zoom);
    EXPECT_EQ(user.viewSettings.tableViewOptions.zoomLevel, 1.0);
  }
}

TEST(WfxCodec, TheNewerVersionMessageCarriesTheVersionAsWritten) {
  // 68 characters and a final accented letter: a message that shortened or escaped the name would
  // not match.
  const std::string version = "V0_14_0-" + std::string(60, 'x') + "\u00e9";
  auto read = decode_wfx_text(R"({"schemaVersion":")" + version + R"("})");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().display(), "This file was created with a newer version of Wrenfold (schema version: " +
                                        version + "). Please update your app to open this file.");
}

}  // namespace

}  // namespace wfx_codec_test
