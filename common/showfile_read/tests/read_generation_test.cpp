/*
 * Checks read_generation on the current schema and on its near predecessors. Small inline files
 * cover the values kept from the envelope and the exact error texts. Fixture files, read once as
 * stored and once with an added window state, show that a single obsolete entry is dropped while
 * other unknown entries are refused.
 */
#include "common/showfile_read/read_generation.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "common/legacy/read_check/read_check.hpp"

namespace read_generation_test {

namespace {

using namespace wrenfold;
namespace json = boost::json;

// The show leaves out members such as cueCategories and userSettingsByUsername, so success also
// proves that the current reader does not require them.
TEST(ReadGeneration, CurrentEnvelopeKeepsTheShowAndBackendData) {
  auto read = read_generation(FileSchemaVersion::V0_13_0,
                              json::parse(R"({"showFile":{"cues":[],"settings":{"cueScale":2.5,"cueDestinationScale":1,)"
                                          R"("independantNumbersForCueCategories":true,"networkDestinations":[],"timers":[]}},)"
                                          R"("pdf":"QQ==","appVersion":"1",)"
                                          R"("backendData":{"networking":{"osc_server_socket":"10.0.0.2:9000",)"
                                          R"("osc_server_state":"Enabled"}},"schemaVersion":"V0_13_0"})"));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(read->show.cues.empty());
  EXPECT_EQ(read->show.settings.cueScale, 2.5);
  EXPECT_EQ(read->pdf_base64, "QQ==");
  // The address is compared as text, which checks parsing and formatting together.
  EXPECT_EQ(socket_address_text(read->backend_data.networking.osc_server_socket), "10.0.0.2:9000");
  EXPECT_EQ(read->backend_data.networking.osc_server_state, OscServerState::Enabled);
}

TEST(ReadGeneration, FailuresAreTheReadersTexts) {
  auto bad_show = read_generation(FileSchemaVersion::V0_13_0, json::parse(R"({"showFile":null,"pdf":"","appVersion":""})"));
  ASSERT_FALSE(bad_show.ok());
  EXPECT_EQ(bad_show.error(), "invalid type: null, expected struct ShowFile");
  // Snake-case keys belong to the early generations. The reader reports the key it misses, not the
  // unknown one it met.
  auto snake = read_generation(FileSchemaVersion::V0_13_0, json::parse(R"({"show_file":{},"pdf":"","app_version":""})"));
  EXPECT_EQ(snake.error(), "missing field `showFile`");
}

boost::json::value fixture(const std::string& name) {
  return legacy::read_check::parse_file(WF_SOURCE_DIR "/app/files/wfx_file/tests/data/" + name + ".wfx");
}

// The fixture with one more entry among Ada's window states.
boost::json::value with_window_state(boost::json::value file, const char* type) {
  // at() throws when a member is absent, so this helper needs a fixture with a user Ada who has
  // window states. The file is taken by value, which leaves the caller's document unedited.
  auto& states = file.at("showFile").at("userSettingsByUsername").at("Ada").at("viewSettings").at("documentWindowStates");
  states.as_object()[type] = json::parse(R"({"x":5,"y":6,"width":420,"height":420,"isOpen":true})");
  return file;
}

// Returns a copy, and throws if the show has no user Ada.
ViewSettings ada_view(const MigratedEnvelope& read) { return read.show.userSettingsByUsername.at("Ada").viewSettings; }

// Earlier builds stored the collaboration window's place among a user's window states. Such a
// show opens as the same show without that entry, in every generation that holds window states,
// and is written back without it; any other unknown window type is still refused.
TEST(ReadGeneration, AnEarlierCollaborationWindowStateIsDropped) {
  const std::pair<const char*, FileSchemaVersion> generations[] = {
      {"v0_13_0_full", FileSchemaVersion::V0_13_0},
      {"v0_12_4_full", FileSchemaVersion::V0_12_4},
      {"v0_12_2_full", FileSchemaVersion::V0_12_2},
  };
  for (const auto& [name, version] : generations) {
    SCOPED_TRACE(name);
    // The unedited fixture is the baseline, so expectations need no hand-written values.
    auto plain = read_generation(version, fixture(name));
    ASSERT_TRUE(plain.ok()) << plain.error();
    auto read = read_generation(version, with_window_state(fixture(name), "Collaboration"));
    ASSERT_TRUE(read.ok()) << read.error();
    // Legacy files get new identifiers on every read; the current one must read back the same.
    if (version == FileSchemaVersion::V0_13_0) EXPECT_EQ(read->show, plain->show);
    EXPECT_EQ(ada_view(*read).documentWindowStates, ada_view(*plain).documentWindowStates);
    // Without this check, a reader that dropped every window state would pass the comparison
    // above.
    EXPECT_FALSE(ada_view(*read).documentWindowStates.empty());
    EXPECT_EQ(ada_view(*read).zoomLevel, ada_view(*plain).zoomLevel);
    EXPECT_EQ(ada_view(*read).showViewMode, ada_view(*plain).showViewMode);
    EXPECT_EQ(ada_view(*read).tableViewOptions, ada_view(*plain).tableViewOptions);
    // Only the sizes are compared, because the map is keyed by category ids and a legacy read
    // makes new ones each time.
    EXPECT_EQ(ada_view(*read).cueCategoryVisibility.size(), ada_view(*plain).cueCategoryVisibility.size());
    // The search covers the whole written show and is case-sensitive, so a widget kind such as
    // `collaborationUsers` does not trip it.
    EXPECT_EQ(json::serialize(show_file_to_value(read->show)).find("Collaboration"), std::string::npos);
    // The first name differs from the dropped one only in case, which shows that the exception
    // matches exactly.
    for (const char* other : {"collaboration", "Chat"}) {
      auto refused = read_generation(version, with_window_state(fixture(name), other));
      ASSERT_FALSE(refused.ok()) << other;
      EXPECT_EQ(refused.error(), "unknown variant `" + std::string(other) +
                                     "`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`");
    }
  }
}

}  // namespace

}  // namespace read_generation_test
