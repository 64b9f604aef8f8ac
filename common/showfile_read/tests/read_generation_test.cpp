#include "common/showfile_read/read_generation.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace read_generation_test {

namespace {

using namespace wrenfold;
namespace json = boost::json;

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
  EXPECT_EQ(socket_address_text(read->backend_data.networking.osc_server_socket), "10.0.0.2:9000");
  EXPECT_EQ(read->backend_data.networking.osc_server_state, OscServerState::Enabled);
}

TEST(ReadGeneration, FailuresAreTheReadersTexts) {
  auto bad_show = read_generation(FileSchemaVersion::V0_13_0, json::parse(R"({"showFile":null,"pdf":"","appVersion":""})"));
  ASSERT_FALSE(bad_show.ok());
  EXPECT_EQ(bad_show.error(), "invalid type: null, expected struct ShowFile");
  auto snake = read_generation(FileSchemaVersion::V0_13_0, json::parse(R"({"show_file":{},"pdf":"","app_version":""})"));
  EXPECT_EQ(snake.error(), "missing field `showFile`");
}

}  // namespace

}  // namespace read_generation_test
