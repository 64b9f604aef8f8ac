/*
 * Checks that show files read, upgrade and write as expected, and that failures give their exact
 * error texts. Fixtures come from WF_TEST_DATA_DIR through data() and are only read; whatever a
 * test writes goes through path() into a temporary folder of its own. Most tests either read a
 * fixture and look at the decoded show, or write a decoded show and examine the result as text, as
 * JSON or by reading it again. Two tests change state of the whole process, the default logger and
 * the file size limit, and each keeps that change from reaching later tests.
 */
#include "app/files/wfx_file/wfx_file.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "app/files/atomic_file/atomic_file.hpp"
#include "common/cues/cue_order.hpp"

namespace {

using namespace wrenfold;
namespace json = boost::json;
namespace fs = std::filesystem;

std::string data(const char* name) { return std::string(WF_TEST_DATA_DIR) + "/" + name; }

// Gives each test a fresh folder and removes it with all its contents afterwards.
class WfxFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/wf-wfx-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  std::string folder_;
};

TEST_F(WfxFile, FixturesReadWithTheirPdfAndBackendData) {
  const std::string pdf = *read_file_contents(data("tiny.pdf"));
  for (const char* name : {"v0_13_0_full.wfx", "v0_13_0_minimal.wfx"}) {
    // The fixture's bytes are kept so that they can be compared after the read.
    const std::string before = *read_file_contents(data(name));
    auto file = read_wfx_file(data(name));
    ASSERT_TRUE(file.ok()) << name << ": " << file.error().display();
    EXPECT_EQ(file->pdf, pdf) << name;
    EXPECT_EQ(file->schema_version, FileSchemaVersion::V0_13_0);
    EXPECT_EQ(*read_file_contents(data(name)), before);  // reading never writes
  }
  auto full = read_wfx_file(data("v0_13_0_full.wfx"));
  EXPECT_EQ(socket_address_text(full->backend_data.networking.osc_server_socket), "0.0.0.0:9000");
  auto minimal = read_wfx_file(data("v0_13_0_minimal.wfx"));
  // The minimal fixture must come out with exactly the default backend data.
  EXPECT_EQ(minimal->backend_data, default_backend_data());
}

TEST_F(WfxFile, OlderGenerationsOpenWithTheirDeclaredVersion) {
  const std::string pdf = *read_file_contents(data("tiny.pdf"));
  // Each prefix is paired with the version the reader must report. The show itself arrives in the
  // current types, so schema_version is what still tells where it came from. Seven prefixes with
  // two layouts make 14 files.
  const std::pair<const char*, FileSchemaVersion> versions[] = {
      {"v0_10_2", FileSchemaVersion::V0_10_2}, {"v0_10_3", FileSchemaVersion::V0_10_3},
      {"v0_11_0", FileSchemaVersion::V0_11_0}, {"v0_12_0", FileSchemaVersion::V0_12_0},
      {"v0_12_1", FileSchemaVersion::V0_12_1}, {"v0_12_2", FileSchemaVersion::V0_12_2},
      {"v0_12_4", FileSchemaVersion::V0_12_4}};
  for (const auto& [prefix, version] : versions) {
    for (const char* layout : {"_full.wfx", "_minimal.wfx"}) {
      const std::string name = std::string(prefix) + layout;
      auto file = read_wfx_file(data(name.c_str()));
      ASSERT_TRUE(file.ok()) << name << ": " << file.error().display();
      EXPECT_EQ(file->schema_version, version) << name;
      EXPECT_EQ(file->pdf, pdf) << name;
    }
  }
}

TEST_F(WfxFile, UpgradeKeepsShowPdfAndBackendDataInKeyOrder) {
  auto read = read_wfx_file(data("v0_13_0_full.wfx"));
  ASSERT_TRUE(read.ok());
  auto written = write_wfx_file(path("out.wfx"), *read, "0.13.9");
  ASSERT_TRUE(written.ok());
  // Handed back unchanged, the cues too (the fixture lists its two cues bottom first).
  ShowFile sorted = read->show_file;
  sort_cues_by_position(sorted.cues);
  // Makes sure the fixture is really out of position order. If it were sorted already, the next
  // comparison would hold even for a writer that sorts.
  ASSERT_NE(sorted.cues, read->show_file.cues);
  EXPECT_EQ(written->show_file, read->show_file);
  const std::string text = *read_file_contents(path("out.wfx"));
  // rfind with position 0 can match only at the start, so this tests how the text begins.
  EXPECT_EQ(text.rfind("{\"showFile\":{", 0), 0u);
  EXPECT_NE(text.find(",\"schemaVersion\":\"V0_13_0\"}"), std::string::npos);
  EXPECT_EQ(text.back(), '}');
  const json::value input = json::parse(*read_file_contents(data("v0_13_0_full.wfx")));
  const json::value output = json::parse(text);
  // Comparing JSON objects ignores the order of their members, so the order of the top-level keys
  // is checked on its own.
  std::vector<std::string> keys;
  for (const auto& member : output.get_object()) keys.emplace_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"showFile", "pdf", "backendData", "appVersion", "schemaVersion"}));
  EXPECT_EQ(output.at("showFile"), input.at("showFile"));
  // "appVersion" is left out, since the writer was given a version of its own, "0.13.9".
  for (const char* key : {"pdf", "backendData"}) EXPECT_EQ(output.at(key), input.at(key)) << key;
  EXPECT_EQ(read_wfx_file(path("out.wfx"))->pdf, read->pdf);
}

TEST_F(WfxFile, AShowHeldOutOfOrderSavesInItsOwnOrder) {
  auto read = read_wfx_file(data("v0_13_0_full.wfx"));
  ASSERT_TRUE(read.ok());
  const CueState model = read->show_file.cues.front();
  // Copies a fixture cue, so only id, number and position differ. `number` must be a single digit:
  // it completes the last group of the id, as "4" gives one ending in 000000000004.
  auto at = [&](const char* number, std::uint32_t page, float x, float y) {
    CueState cue = model;
    cue.id = Uuid::parse(std::string("00000000-0000-4000-8000-00000000000") + number).value();
    cue.cueNumber = number;
    cue.cuePosition = PagePoint{x, y, page};
    return cue;
  };
  // As a document holds cues added at the end: page 2, the foot of page 1, then its top line
  // (two cues 10 points apart, one line, left to right).
  read->show_file.cues = {at("4", 2, 10, 700), at("3", 1, 10, 100), at("2", 1, 300, 710), at("1", 1, 50, 700)};
  ASSERT_TRUE(write_wfx_file(path("order.wfx"), *read, "1").ok());
  const json::value saved = json::parse(*read_file_contents(path("order.wfx")));
  // The numbers are joined in saved order. The cues are held as 4, 3, 2, 1, so a save that sorted
  // by position would give "1234" instead of "4321".
  std::string numbers;
  for (const auto& cue : saved.at("showFile").at("cues").as_array()) numbers += cue.at("cueNumber").as_string();
  EXPECT_EQ(numbers, "4321");
}

TEST_F(WfxFile, ReaderErrorsOfFiles) {
  auto missing = read_wfx_file(path("absent.wfx"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ShowFileReadError::Kind::Io);
  EXPECT_EQ(missing.error().display(), "IO error: No such file or directory (os error 2)");
  // The length 6 is given because the text contains zero bytes; without it the string would end
  // after the brace. The first byte, 0xff, never occurs in valid UTF-8.
  std::ofstream(path("utf16.wfx"), std::ios::binary) << std::string("\xff\xfe{\0}\0", 6);
  EXPECT_EQ(read_wfx_file(path("utf16.wfx")).error().display(), "IO error: stream did not contain valid UTF-8");
  // The path of a folder has to fail as an IO error too, with the system's own text and number.
  EXPECT_EQ(read_wfx_file(folder_).error().display(), "IO error: Is a directory (os error 21)");
}

TEST_F(WfxFile, OlderFixturesArriveInTheCurrentSchemaRepaired) {
  for (const char* name : {"v0_12_4_full.wfx", "v0_12_2_full.wfx"}) {
    SCOPED_TRACE(name);
    auto file = read_wfx_file(data(name));
    ASSERT_TRUE(file.ok()) << file.error().display();
    const ShowFile& show = file->show_file;
    ASSERT_EQ(show.cues.size(), 2u);
    ASSERT_EQ(show.cueCategories.size(), 2u);
    for (const auto& cue : show.cues) {
      EXPECT_EQ(cue.cueDestinationShape, CueDestinationShape::none);
      EXPECT_FALSE(cue.cueDestinationStrikethrough);
      EXPECT_FALSE(cue.id.is_nil());
    }
    // The destination check below means something only if the two ids differ.
    EXPECT_NE(show.cues[0].id, show.cues[1].id);
    // The second cue must point to the first by the id that the first has after the upgrade.
    EXPECT_EQ(show.cues[1].cueDestination, (CueDestination{CueIdDestination{show.cues[0].id}}));
    EXPECT_EQ(show.cues[0].cueCategory, show.cueCategories[0].id);
    EXPECT_EQ(show.cues[1].cueCategory, show.cueCategories[1].id);
    EXPECT_EQ(show.cues[0].ignoredWarningTypes, std::vector<WarningType>{WarningType::obscuredCue});
    const auto& rows = show.cues[0].cueExtensions;
    ASSERT_EQ(rows.size(), 4u);  // grouped rows flattened in group-name order: clock, flag, osc, timer
    // std::get throws when the row holds another kind, so this checks the row's place in the order
    // as well as its value.
    EXPECT_EQ(std::get<OscExtensionData>(rows[2].kind).networkDestinationId,
              Uuid::from_literal("00000000-0000-4000-8000-000000000002"));
    EXPECT_EQ(std::get<TimerExtensionData>(rows[3].kind).timerId, default_timer_id());
    for (const auto& [user_name, user] : show.userSettingsByUsername) {
      EXPECT_EQ(user.activeSettingsSection, std::nullopt) << user_name;
      // After the repair every user names exactly the show's categories.
      EXPECT_EQ(user.viewSettings.cueCategoryVisibility.size(), 2u) << user_name;
      EXPECT_TRUE(user.viewSettings.cueCategoryVisibility.count(show.cueCategories[1].id)) << user_name;
    }
    // The repair must not reset a choice the user had made: the second category stays hidden for
    // Ada.
    EXPECT_EQ(show.userSettingsByUsername.at("Ada").viewSettings.cueCategoryVisibility.at(show.cueCategories[1].id),
              CueCategoryVisibility::hidden);
  }
}

TEST_F(WfxFile, ARepairedShowIsLoggedOnceAndStillOpens) {
  DecodedWfxFile file;
  file.show_file = default_show_file();
  CueState cue;
  cue.id = Uuid::from_literal("0190a000-0000-7000-8000-00000000000a");
  cue.cueCategory = Uuid::from_literal("0190a000-0000-7000-8000-0000000000ff");  // no such category
  file.show_file.cues.push_back(cue);
  const std::string target = path("dangling.wfx");
  // Writing accepts the dangling category as it is; the repair happens on reading.
  ASSERT_TRUE(write_wfx_file(target, file, "1").ok());

  std::ostringstream log;
  auto previous = spdlog::default_logger();
  auto capture = std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  // The pattern gives name, level and message without a time, so the whole log can be compared as
  // one text.
  capture->set_pattern("%n|%l|%v");
  spdlog::set_default_logger(capture);
  auto read = read_wfx_file(target);
  // Read into the same log: a fixture with nothing to repair must add no line.
  auto clean = read_wfx_file(data("v0_13_0_full.wfx"));
  // Put back before the first ASSERT. A failing ASSERT leaves the test, and the default logger
  // would then still write to `log` after its end.
  spdlog::set_default_logger(previous);

  ASSERT_TRUE(read.ok()) << read.error().display();
  ASSERT_TRUE(clean.ok()) << clean.error().display();
  // The unknown category is replaced by the show's first one.
  EXPECT_EQ(read->show_file.cues.at(0).cueCategory, file.show_file.cueCategories.at(0).id);
  // Comparing the whole log, not searching it, proves that there was one line and no more.
  EXPECT_EQ(log.str(), "app_lib::wfx_file::read_wfx_file|warning|Repaired show file references while reading " +
                           target + ": Referential integrity issues were found and have been repaired.\n");
}

TEST_F(WfxFile, FailedWritesLeaveTheOldFile) {
  auto read = read_wfx_file(data("v0_13_0_minimal.wfx"));
  ASSERT_TRUE(read.ok());
  // The parent folders do not exist, and the write must report that instead of creating them.
  auto bad = write_wfx_file(path("no/such/folder/x.wfx"), *read, "1");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().display(), "Failed to create or write to file: No such file or directory (os error 2)");

  const std::string target = path("show.wfx");
  ASSERT_TRUE(replace_file_contents(target, "previous bytes").ok());
  // The limit is set in a child because it holds for the whole process, and a lowered hard limit
  // cannot be raised again without privileges.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit, in bytes: a write that would take a file past 256 bytes fails.
    struct rlimit limit{256, 256};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = write_wfx_file(target, *read, "1");
    // _Exit leaves without running destructors or exit handlers, so the child neither removes the
    // shared folder nor carries on with the test run. Its verdict travels as the exit code, 0 for
    // the expected error.
    std::_Exit(!written.ok() && written.error().display() ==
                                    "Failed to create or write to file: File too large (os error 27)"
                   ? 0
                   : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal counts as a failure too, since it has no exit code to trust.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The failed write must not have shortened or replaced the earlier contents.
  EXPECT_EQ(*read_file_contents(target), "previous bytes");
}

}  // namespace
