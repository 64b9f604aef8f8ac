// The envelopes of V0_10_2 to V0_12_1 read with their show's generation and reach the current
// schema: every fixture gives a current show.
#include <gtest/gtest.h>

#include "common/json/record_codec.hpp"
#include "common/legacy/read_check/envelope_cases.hpp"
#include "common/legacy/v0_12_1/records.hpp"
#include "common/show/show_file.hpp"
#include "common/showfile_read/read_generation.hpp"

namespace wrenfold {
namespace {

// The name is only a stem: the test appends the layout, and fixture() adds folder and extension.
struct Fixture {
  const char* name;
  FileSchemaVersion version;
};

const Fixture kFixtures[] = {
    {"v0_10_2", FileSchemaVersion::V0_10_2}, {"v0_10_3", FileSchemaVersion::V0_10_3},
    {"v0_11_0", FileSchemaVersion::V0_11_0}, {"v0_12_0", FileSchemaVersion::V0_12_0},
    {"v0_12_1", FileSchemaVersion::V0_12_1},
};

// WF_SOURCE_DIR must be a string literal macro, because it is joined to the path by literal
// concatenation.
boost::json::value fixture(const std::string& name) {
  return legacy::read_check::parse_file(WF_SOURCE_DIR "/app/files/wfx_file/tests/data/" + name + ".wfx");
}

// Five versions in two layouts give ten files, for instance v0_10_2_full.wfx and
// v0_10_2_minimal.wfx.
TEST(LaterGenerationFiles, EveryFixtureReachesTheCurrentShow) {
  for (const auto& [name, version] : kFixtures) {
    for (const char* layout : {"_full", "_minimal"}) {
      const std::string file = std::string(name) + layout;
      SCOPED_TRACE(file);
      auto read = read_generation(version, fixture(file));
      // The assertion must come before read is dereferenced. It leaves the whole test, so later
      // fixtures are not tried after a failed read.
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_FALSE(read->pdf_base64.empty());
      const ShowFile* show = &read->show;
      // One set of expected values serves every version, so the full fixtures must keep the same
      // counts and the same default user when one of them is edited.
      if (std::string(layout) == "_full") {
        EXPECT_EQ(show->cues.size(), 3u);
        EXPECT_EQ(show->cueCategories.size(), 3u);
        EXPECT_EQ(show->userSettingsByUsername.size(), 2u);
        EXPECT_EQ(show->defaultUsername, std::optional<std::string>("Ada"));
        EXPECT_NE(read->backend_data, default_backend_data());
      } else {
        EXPECT_TRUE(show->cues.empty());
        // A minimal file still ends up with a settings entry, filed under the reserved name
        // `__default__`.
        EXPECT_EQ(show->userSettingsByUsername.count("__default__"), 1u);
        EXPECT_EQ(read->backend_data, default_backend_data());
      }
    }
  }
}

// These checks name the envelope types directly, with their default keys and show reader, so
// read_generation and the migrations take no part.
TEST(LaterGenerationFiles, EnvelopeForms) {
  using legacy::read_check::expect_envelope_forms;
  expect_envelope_forms<EncodedWfxFile<legacy::v0_10_2::ShowFile>>(fixture("v0_10_2_minimal"), "showFile");
  expect_envelope_forms<EncodedWfxFile<legacy::v0_10_3::ShowFile>>(fixture("v0_10_3_minimal"), "showFile");
  expect_envelope_forms<EncodedWfxFile<legacy::v0_11_0::ShowFile>>(fixture("v0_11_0_minimal"), "showFile");
  expect_envelope_forms<EncodedWfxFile<legacy::v0_12_0::ShowFile>>(fixture("v0_12_0_minimal"), "showFile");
  expect_envelope_forms<EncodedWfxFile<legacy::v0_12_1::ShowFile>>(fixture("v0_12_1_minimal"), "showFile");
}

// The version passed is deliberately not the fixture's own. The exact texts matter, since they
// show that the read stopped at the intended difference and not at some other one.
TEST(LaterGenerationFiles, AFileOfTheWrongGenerationFailsToParse) {
  // A V0_11_0 cue holds lists of extensions, which a V0_10_2 reader refuses, and the other way.
  auto listed = read_generation(FileSchemaVersion::V0_10_2, fixture("v0_10_3_full"));
  // The change of form lies between V0_10_2 and V0_10_3: the older reader meets a list where it
  // wants a string or map, and the newer one, below, meets a map where it wants a list.
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "invalid type: sequence, expected string or map");
  EXPECT_EQ(read_generation(FileSchemaVersion::V0_10_3, fixture("v0_10_2_full")).error(),
            "invalid type: map, expected a sequence");
  // V0_12_1 show settings need the follow mode that V0_12_2 files no longer carry.
  EXPECT_EQ(read_generation(FileSchemaVersion::V0_12_1, fixture("v0_12_2_minimal")).error(),
            "missing field `performanceCueFollowMode`");
  // The timer-list widget is a kind of V0_11_0 on.
  EXPECT_EQ(read_generation(FileSchemaVersion::V0_10_3, fixture("v0_11_0_full")).error(),
            "unknown variant `timerList`, expected one of `goButton`, `backButton`, `goButtonPair`, `stopwatch`, "
            "`digitalClock`, `nextPageButton`, `previousPageButton`, `pageButtonPair`, `lastCompleteCue`, "
            "`lastCompleteCuesList`, `nextUpcomingCue`, `nextUpcomingCuesList`, `flaggedCuesList`, "
            "`collaborationUsers`");
}

}  // namespace
}  // namespace wrenfold
