/*
 * Pins the JSON text of event payloads and command results, which the web interface reads by exact
 * key and spelling. Most checks go through one helper that writes the payload directly and also
 * through the generic JSON value, so the two routes cannot drift apart unnoticed. Separate tests
 * read text back where writing alone proves too little: progress that is not finite, and a key
 * that may be absent. Expected texts are literals, so reordering a record's fields fails here.
 */
#include "common/events/event_payloads.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "common/events/command_results.hpp"
#include "common/events/recent_files.hpp"
#include "common/json/json_test_support.hpp"
#include "common/preferences/documentation_pages.hpp"
#include "common/preferences/theme_preference.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold {
namespace {

// Text and generic value agree for every payload, except that a value holds a 32-bit float
// as its double widening (0.1f: 0.10000000149011612).
template <class T>
std::string payload_text(const T& payload, bool holds_floats = false) {
  // The direct text is what gets returned, so the caller's literal is compared with the form that
  // is sent. With holds_floats set, the comparison with the generic value is skipped, since 0.1f
  // would give 0.1 on one route and 0.10000000149011612 on the other.
  const std::string text = json::write_json_text(payload);
  if (!holds_floats) EXPECT_EQ(json::to_compact_text(json::value_as(payload)), text);
  return text;
}

TEST(EventPayloadsTest, RecordPayloads) {
  // An empty list is written as [], not null.
  EXPECT_EQ(payload_text(std::vector<RecentFileEntry>{}), "[]");
  EXPECT_EQ(payload_text(std::vector<RecentFileEntry>{{"/shows/a.wfx", RecentFileStatus::exists},
                                                      {"/shows/gone.wfx", RecentFileStatus::missing}}),
            R"([{"path":"/shows/a.wfx","status":"exists"},{"path":"/shows/gone.wfx","status":"missing"}])");
  // Quotes inside a path are escaped, while slashes stay as they are.
  EXPECT_EQ(payload_text(SaveSuccessPayload{"/shows/A \"b\".wfx", "A \"b\".wfx"}),
            R"({"filePath":"/shows/A \"b\".wfx","fileName":"A \"b\".wfx"})");
  EXPECT_EQ(payload_text(FoundCollabServerPayload{"Wrenfold Collaboration Server", "192.0.2.4", 8443}),
            R"({"name":"Wrenfold Collaboration Server","ip":"192.0.2.4","port":8443})");
  // An empty optional at the top level is the whole text null; a filled one is written as the bare
  // record with no wrapper around it.
  EXPECT_EQ(payload_text(std::optional<OpenPdfImportPayload>{}), "null");
  EXPECT_EQ(payload_text(std::optional<OpenPdfImportPayload>{OpenPdfImportPayload{"/s/script.pdf"}}),
            R"({"path":"/s/script.pdf"})");
  // Without a source the object ends after totalImages; the next case has one and gains a sixth
  // key.
  EXPECT_EQ(payload_text(PdfOptimizationProgress{"j1", "script.pdf", "compressing", 3, 10, std::nullopt}),
            R"({"jobId":"j1","fileName":"script.pdf","phase":"compressing","completedImages":3,"totalImages":10})");
  EXPECT_EQ(payload_text(PdfOptimizationProgress{"j1", "script.pdf", "done", 10, 10, "import"}),
            R"({"jobId":"j1","fileName":"script.pdf","phase":"done","completedImages":10,"totalImages":10,"source":"import"})");
  // 0.1f has to come out as 0.1, the short form of the 32-bit value, not as its longer double
  // widening.
  EXPECT_EQ(payload_text(PdfMigrationProgress{PdfMigrationStage::aligning, 0.1f}, true),
            R"({"stage":"aligning","progress":0.1})");
  // An unknown size keeps its key with null, unlike the source key above, which disappears.
  EXPECT_EQ(payload_text(DownloadProgress{1024, std::nullopt}), R"({"progressedSize":1024,"totalSize":null})");
  EXPECT_EQ(payload_text(DownloadProgress{1024, 4096}), R"({"progressedSize":1024,"totalSize":4096})");
  EXPECT_EQ(payload_text(std::vector<OscLogEntry>{{"/wrenfold/go", "127.0.0.1:5000", 1700000000000, "ok"}}),
            R"([{"message":"/wrenfold/go","sourceAddress":"127.0.0.1:5000","timestamp":1700000000000,"status":"ok"}])");
  // The second entry has no error and still carries errorMessage as null, so readers find the same
  // five keys in both entries.
  EXPECT_EQ(payload_text(std::vector<OscSendLogEntry>{{"/go", "Device 1", 5, "failed", "no port"},
                                                      {"/go", "Device 1", 6, "sent", std::nullopt}}),
            R"([{"message":"/go","destination":"Device 1","timestamp":5,"status":"failed","errorMessage":"no port"},)"
            R"({"message":"/go","destination":"Device 1","timestamp":6,"status":"sent","errorMessage":null}])");
}

TEST(EventPayloadsTest, PlainValuePayloads) {
  // The line feed in the C++ string becomes the two characters \n in the JSON text; the raw
  // literal on the right spells them out.
  EXPECT_EQ(payload_text(std::string("Error: disk full\n")), R"("Error: disk full\n")");
  EXPECT_EQ(payload_text(std::optional<std::string>{}), "null");
  EXPECT_EQ(payload_text(std::optional<std::string>{"192.0.2.4:9000"}), R"("192.0.2.4:9000")");
  // Enumerations are written as names, not as their numbers.
  EXPECT_EQ(payload_text(CollaborationRole::client), R"("client")");
  EXPECT_EQ(payload_text(std::uint64_t{2}), "2");
  EXPECT_EQ(payload_text(std::vector<std::string>{"Ann", "Bo"}), R"(["Ann","Bo"])");
  EXPECT_EQ(payload_text(*Uuid::parse("00000000-0000-4000-8000-000000000101")),
            R"("00000000-0000-4000-8000-000000000101")");
  EXPECT_EQ(payload_text(UserThemePreference::dark), R"("dark")");
  EXPECT_EQ(payload_text(PdfContentThemePreference::followAppTheme), R"("followAppTheme")");
  EXPECT_EQ(payload_text(DocumentationWindowPages::OscResourceNetworkDestinations),
            R"("OscResourceNetworkDestinations")");
}

// A progress that is not finite is written as a number the readers accept, never as NaN.
TEST(EventPayloadsTest, NonFiniteProgressStaysReadable) {
  // NaN compares unequal even to itself, so the read-back value is tested for being finite instead
  // of being compared with p. The number written in its place is left open by this test.
  for (float p : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    const std::string text = json::write_json_text(PdfMigrationProgress{PdfMigrationStage::done, p});
    auto back = json::read_json_text<PdfMigrationProgress>(text);
    ASSERT_TRUE(back) << text << ": " << back.error();
    EXPECT_TRUE(std::isfinite(back->progress));
  }
}

TEST(EventPayloadsTest, CommandResults) {
  // Command results follow the same optional rule as event payloads: no result is null.
  EXPECT_EQ(payload_text(std::optional<PdfTextScanResult>{}), "null");
  EXPECT_EQ(payload_text(std::optional<PdfTextScanResult>{PdfTextScanResult{12, 0, 0, true}}),
            R"({"pageCount":12,"pagesWithText":0,"totalWords":0,"isScanned":true})");
  // A report with one of two cues mapped: cue "1" keeps its place in the list, while "2" appears
  // only among the nulled numbers. One position is left empty to show that it is written as null.
  MigrationReport report;
  report.cues.push_back(OutputCue{"c1", "1", PagePoint{0.1f, 2, 1}, std::nullopt, PagePoint{3, 4, 2}, true});
  report.totalCues = 2;
  report.successfullyMapped = 1;
  report.nulledCueNumbers = {"2"};
  // Coordinates are floats, so 2 is written as 2.0, while the page stays a plain integer. The flag
  // is needed because of the 0.1f coordinate.
  EXPECT_EQ(payload_text(report, true),
            R"({"cues":[{"id":"c1","cueNumber":"1","cuePosition":{"x":0.1,"y":2.0,"page":1},"pagePosition":null,)"
            R"("pagePosition2":{"x":3.0,"y":4.0,"page":2},"fullyMigrated":true}],"totalCues":2,)"
            R"("successfullyMapped":1,"nulledCueNumbers":["2"]})");
  // No flag here: without cues the report holds no float, so both routes must agree.
  EXPECT_EQ(payload_text(MigrationReport{}), R"({"cues":[],"totalCues":0,"successfullyMapped":0,"nulledCueNumbers":[]})");
}

TEST(EventPayloadsTest, OptimizationProgressReadsBackWithOrWithoutSource) {
  // The two values differ only in source. Equality covers that field too, so a missing key has to
  // come back as std::nullopt and not as an empty string.
  for (const auto& p : {PdfOptimizationProgress{"j", "f", "p", 1, 2, std::nullopt},
                        PdfOptimizationProgress{"j", "f", "p", 1, 2, "s"}}) {
    auto back = json::read_json_text<PdfOptimizationProgress>(json::write_json_text(p));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
  }
}

}  // namespace
}  // namespace wrenfold
