// Every schema version opens: each fixture reads, and the file an upgrade writes is a current
// one that reads back to the same show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/files/atomic_file/atomic_file.hpp"
#include "app/files/wfx_file/wfx_file.hpp"
#include "common/json/json_writer.hpp"

namespace every_version_test {

namespace {

using namespace wrenfold;
namespace fs = std::filesystem;

// The fixtures of the application's show files and those beside each legacy reader.
std::vector<fs::path> fixtures() {
  std::vector<fs::path> found;
  const auto add_folder = [&](const fs::path& folder) {
    if (!fs::is_directory(folder)) return;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".wfx") found.push_back(entry.path());
  };
  add_folder(fs::path(WF_TEST_DATA_DIR));
  for (const auto& reader : fs::directory_iterator(fs::path(WF_SOURCE_DIR) / "common" / "legacy"))
    add_folder(reader.path() / "tests" / "data");
  std::sort(found.begin(), found.end());
  return found;
}

TEST(EveryVersion, FixturesReadAndUpgradeToTheSameShow) {
  char pattern[] = "/tmp/wf-every-version-XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  std::set<FileSchemaVersion> versions;
  for (const auto& fixture : fixtures()) {
    SCOPED_TRACE(fixture.string());
    auto read = read_wfx_file(fixture.string());
    ASSERT_TRUE(read.ok()) << read.error().display() << ": " << read.error().detail;
    versions.insert(read->schema_version);
    // The upgraded file holds the same show, its cues in the same order.
    const std::string show = wrenfold::json::to_compact_text(show_file_to_value(read->show_file));
    const std::string pdf = read->pdf;
    const std::string upgraded = (folder / fixture.filename()).string();
    ASSERT_TRUE(write_wfx_file(upgraded, std::move(*read), "0.13.0").ok());
    auto again = read_wfx_file(upgraded);
    ASSERT_TRUE(again.ok()) << again.error().display();
    EXPECT_EQ(again->schema_version, FileSchemaVersion::V0_13_0);
    EXPECT_EQ(wrenfold::json::to_compact_text(show_file_to_value(again->show_file)), show);
    EXPECT_EQ(again->pdf, pdf);
  }
  fs::remove_all(folder);
  for (std::size_t i = 0; i < kFileSchemaVersionCount; ++i) {
    const auto version = static_cast<FileSchemaVersion>(i);
    EXPECT_EQ(versions.count(version), 1u) << "no fixture of " << schema_version_name(version);
  }
}

}  // namespace

}  // namespace every_version_test
