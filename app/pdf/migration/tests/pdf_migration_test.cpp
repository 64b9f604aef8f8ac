/*
 * Runs the commands on generated PDFs and checks the report, the error texts and the progress
 * events. The progress arithmetic is tested first, on its own. The migrations then cover an
 * inserted page, an unchanged script and bad input. The last tests cancel a running job, from
 * inside the event sink or from a second thread that waits until the job's id is registered.
 * Events are collected as raw JSON payloads and compared as text, so the number format is checked
 * as well.
 */
#include "app/pdf/migration/pdf_migration_commands.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "app/pdf/text/pdf_text_scan.hpp"
#include "app/pdf/text/tests/pdf_fixtures.hpp"
#include "base/numbers/decimal_reader.hpp"
#include "common/cue_migration/migration_engine.hpp"
#include "common/json/json_test_support.hpp"

namespace wrenfold {
namespace {

using testing::read_bytes;
using testing::script_pdf;

// Collects the payloads in the order sent and checks the window and event name of each one. The
// sink captures `this`, so the object must outlive the progress that uses it and must not be
// moved.
struct Events {
  std::vector<std::string> payloads;
  PdfEventSink sink() {
    return [this](const std::string& window, const std::string& name, const std::string& payload) -> base::Result<void, std::string> {
      EXPECT_EQ(window, "Document:1-Pdf");
      EXPECT_EQ(name, "PdfMigrationProgress");
      payloads.push_back(payload);
      return {};
    };
  }
};

// Gives a float's bit pattern, for comparisons that allow no rounding difference; memcpy reads it
// without breaking the aliasing rules.
std::uint32_t bits(float f) {
  std::uint32_t out;
  std::memcpy(&out, &f, sizeof out);
  return out;
}

TEST(MigrationProgressTest, ThousandthsAndSuppression) {
  EXPECT_EQ(bits(0.35f), 0x3EB33333u);
  EXPECT_EQ(bits(0.3f), 0x3E99999Au);
  EXPECT_EQ(bits(0.7f), 0x3F333333u);
  // 0.000175 is 0.175 thousandths and rounds to 0, while 0.000525 is 0.525 thousandths and rounds
  // to 1.
  EXPECT_EQ(progress_thousandths(0.000175f), 0u);
  EXPECT_EQ(progress_thousandths(0.000525f), 1u);
  EXPECT_EQ(progress_thousandths(0.0005f), 1u);  // halves away from zero
  // Values above 1 are held at 1000.
  EXPECT_EQ(progress_thousandths(1.7f), 1000u);
  Events events;
  MigrationProgress progress(events.sink(), "Document:1-Pdf");
  progress.start();
  // The old script's pages fill the first 0.175 of the whole, so page 1 of 1000 stands at 0.000175
  // and page 3 at 0.000525.
  progress.extracting_old(1, 1000);  // 0 thousandths: suppressed
  progress.extracting_old(3, 1000);  // 1 thousandth: sent
  // The same page again gives the same thousandth, so no second event is sent.
  progress.extracting_old(3, 1000);
  EXPECT_EQ(events.payloads, (std::vector<std::string>{R"({"stage":"extracting","progress":0.0})",
                                                       R"({"stage":"extracting","progress":0.000525})"}));
  // Each stage's last report reaches the next fixed value exactly, which is then suppressed.
  progress.extracting_new(5, 5);
  EXPECT_EQ(progress.state(), 350u);
  progress.fixed("aligning", 0.35f, 350);
  progress.aligning(1, 1);
  EXPECT_EQ(progress.state(), 700u);
  progress.matching(1, 1);
  EXPECT_EQ(progress.state(), 1000u);
  progress.fixed("done", 1.0f, 1000);
  EXPECT_EQ(events.payloads.back(), R"({"stage":"matching","progress":1.0})");
  // The five are the start, page 3 of the old script, the end of extraction at 0.35, the end of
  // aligning at 0.7 and the end of matching at 1.0.
  EXPECT_EQ(events.payloads.size(), 5u);
}

std::string cues_json() {
  // Cue 1 on page 2 beside line 5; cue 2 on page 6 with an arrow on the third word of line 10.
  return R"([{"id":"a","cueNumber":"1","cuePosition":{"x":40,"y":643,"page":2}},)"
         R"({"id":"b","cueNumber":"2","cuePosition":{"x":40,"y":540,"page":6},"pagePosition":{"x":130,"y":542,"page":6}}])";
}

MigrateFromPdfsRequest request(const std::filesystem::path& old_pdf, const std::filesystem::path& new_pdf) {
  return MigrateFromPdfsRequest{read_bytes(old_pdf), read_bytes(new_pdf), std::nullopt, cues_json(), "m-1"};
}

TEST(PdfMigrationTest, InsertedPageMovesLaterCuesToTheNextPage) {
  const auto old_pdf = script_pdf("ten.pdf", 10);
  // A page put in after page 4 leaves the cue on page 2 where it is and moves the one on page 6 to
  // page 7.
  const auto new_pdf = script_pdf("ten-inserted.pdf", 10, "--insert-after 4");
  PdfImportJobs imports;
  PdfInspectionJobs inspections;
  Events events;
  MigrationProgress progress(events.sink(), "Document:1-Pdf");
  const auto text = migrate_cue_positions_from_pdfs(request(old_pdf, new_pdf), imports, inspections, progress);
  ASSERT_TRUE(text) << text.error();
  ASSERT_TRUE(*text);
  // The job's id is free again once the call has returned.
  EXPECT_FALSE(inspections.registered("m-1"));
  const auto report = json::read_json_text<MigrationReport>(**text);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->successfullyMapped, 2u);
  // Both body positions are dereferenced here without a check, so the two cues must have kept
  // them.
  const PagePoint first = *report->cues[0].cuePosition, second = *report->cues[1].cuePosition;
  EXPECT_EQ(first.page, 2u);
  EXPECT_EQ(first.x, 40.0f);
  EXPECT_NEAR(first.y, 643.0f, 0.5f);
  EXPECT_EQ(second.page, 7u);
  EXPECT_EQ(second.x, 40.0f);
  EXPECT_NEAR(second.y, 540.0f, 0.5f);
  EXPECT_EQ(report->cues[1].pagePosition->page, 7u);
  EXPECT_EQ(report->cues[1].pagePosition->x, 130.0f);
  EXPECT_NEAR(report->cues[1].pagePosition->y, 542.0f, 0.5f);
  // Progress never falls, and the last event is the last cue's.
  float last = -1;
  for (const auto& payload : events.payloads) {
    const auto at = payload.find("\"progress\":");
    // The key with its quotes and colon is 11 characters long, so the rest starts at the number;
    // it is cut at the first character that cannot belong to one.
    const std::string_view rest = std::string_view(payload).substr(at + 11);
    const float p = base::read_f32(rest.substr(0, rest.find_first_not_of("0123456789.eE+-"))).value();
    EXPECT_GE(p, last) << payload;
    last = p;
  }
  // Matching has already reached 1000 thousandths, so the closing "done" report is suppressed and
  // does not appear last.
  EXPECT_EQ(events.payloads.back(), R"({"stage":"matching","progress":1.0})");

  // The synchronous command on the same document models gives the same report.
  const auto old_model = document_model_from_pages(*extract_pdf_page_text(read_bytes(old_pdf), nullptr, nullptr));
  const auto new_model = document_model_from_pages(*extract_pdf_page_text(read_bytes(new_pdf), nullptr, nullptr));
  const auto sync = migrate_cue_positions_json(json::write_json_text(old_model), json::write_json_text(new_model), cues_json());
  ASSERT_TRUE(sync) << sync.error();
  EXPECT_EQ(*sync, **text);
}

TEST(PdfMigrationTest, IdenticalPdfsMigrateEveryCueFully) {
  const auto pdf = script_pdf("ten.pdf", 10);
  PdfImportJobs imports;
  PdfInspectionJobs inspections;
  // A null sink is accepted: the migration runs as usual and sends no events.
  MigrationProgress progress(nullptr, "w");
  auto req = request(pdf, pdf);
  // With the inline bytes gone, the new script can come only from the import job.
  req.new_pdf.reset();
  req.new_pdf_job_id = imports.create(read_bytes(pdf));
  const auto text = migrate_cue_positions_from_pdfs(req, imports, inspections, progress);
  ASSERT_TRUE(text && *text);
  const auto report = *json::read_json_text<MigrationReport>(**text);
  EXPECT_EQ(report.successfullyMapped, report.totalCues);
  EXPECT_EQ(report.cues[1].cuePosition->page, 6u);
  // rfind from position 0 finds the text only at the very start, so a result of 0 is a prefix
  // test.
  EXPECT_EQ(text->value().rfind(R"({"cues":[{"id":"a","cueNumber":"1","cuePosition":{"x":40.0,"y":643.0,"page":2},)"
                                R"("pagePosition":null,"pagePosition2":null,"fullyMigrated":true},)", 0),
            0u)
      << **text;
  EXPECT_NE(text->value().find(R"(],"totalCues":2,"successfullyMapped":2,"nulledCueNumbers":[]})"), std::string::npos);
}

TEST(PdfMigrationTest, Failures) {
  const auto pdf = read_bytes(script_pdf("ten.pdf", 10));
  PdfImportJobs imports;
  PdfInspectionJobs inspections;
  MigrationProgress progress(nullptr, "w");
  // Valid bytes are given next to the unknown import id; the error shows that there is no falling
  // back to them.
  MigrateFromPdfsRequest req{pdf, pdf, "pdf-import-5", cues_json(), std::nullopt};
  EXPECT_EQ(migrate_cue_positions_from_pdfs(req, imports, inspections, progress).error(),
            "PDF import job not found: pdf-import-5");
  req.new_pdf_job_id.reset();
  req.new_pdf.reset();
  EXPECT_EQ(migrate_cue_positions_from_pdfs(req, imports, inspections, progress).error(), "Missing replacement PDF data");
  req.new_pdf = pdf;
  // The array is valid JSON, but its one cue has no fields, so the first missing one is named.
  req.cues_json = "[{}]";
  EXPECT_EQ(json::without_position(migrate_cue_positions_from_pdfs(req, imports, inspections, progress).error()),
            "missing field `id`");
  // The text after the prefix is the parser's own message and is left unchecked.
  EXPECT_EQ(json::without_position(migrate_cue_positions_json("nope", "{}", "[]").error()).rfind(
                "Failed to parse original document model: ", 0),
            0u);
  EXPECT_EQ(scan_pdf_text_content(imports, inspections, std::nullopt, std::nullopt, std::nullopt).error(), "Missing PDF data");
  // The data is good here too, and the unknown id still decides.
  EXPECT_EQ(scan_pdf_text_content(imports, inspections, pdf, std::string("pdf-import-1"), std::nullopt).error(),
            "PDF import job not found: pdf-import-1");
  const auto scan = scan_pdf_text_content(imports, inspections, pdf, std::nullopt, std::nullopt);
  ASSERT_TRUE(scan && *scan);
  EXPECT_EQ(scan->value().rfind(R"({"pageCount":10,"pagesWithText":10,"totalWords":)", 0), 0u) << **scan;
}

// A migration right after the dialog's scan of both scripts extracts them again: progress comes
// per page of each script (the start, ten pages of the old one, ten of the new one), and a
// cancel during the old script's pages is seen at the next page, before any line is aligned.
TEST(PdfMigrationTest, AMigrationAfterAScanReportsEveryPageAndSeesACancelAtOnce) {
  const auto bytes = read_bytes(script_pdf("ten.pdf", 10));
  PdfImportJobs imports;
  PdfInspectionJobs inspections;
  const auto scan = scan_pdf_text_content(imports, inspections, bytes, std::nullopt, std::string("s-1"));
  ASSERT_TRUE(scan && *scan);
  // Counts the payloads of one stage by searching for its key and value as text.
  auto stages = [](const std::vector<std::string>& payloads, std::string_view stage) {
    return std::count_if(payloads.begin(), payloads.end(), [&](const std::string& payload) {
      return payload.find("\"stage\":\"" + std::string(stage) + "\"") != std::string::npos;
    });
  };
  for (const bool cancel : {false, true}) {
    std::vector<std::string> payloads;
    PdfEventSink sink = [&](const std::string&, const std::string&, const std::string& payload) -> base::Result<void, std::string> {
      payloads.push_back(payload);
      // The first payload is the start and the second the first page, so the cancel comes from
      // within that page's report and the timing does not depend on a second thread.
      if (cancel && payloads.size() == 2) inspections.cancel("m-2");  // after the old script's first page
      return {};
    };
    MigrationProgress progress(sink, "Document:1-Pdf");
    const auto text = migrate_cue_positions_from_pdfs(MigrateFromPdfsRequest{bytes, bytes, std::nullopt, cues_json(), "m-2"},
                                                      imports, inspections, progress);
    // A cancelled run is still a success, with an empty optional inside, so this holds in both
    // rounds.
    ASSERT_TRUE(text) << text.error();
    if (cancel) {
      EXPECT_FALSE(*text);
      // No further event follows the one that cancelled.
      EXPECT_EQ(payloads.size(), 2u) << payloads.back();
      EXPECT_EQ(stages(payloads, "aligning"), 0);
    } else {
      EXPECT_TRUE(*text);
      // 1 for the start, 10 for the old script and 10 for the new one. A page is 17.5 thousandths
      // here, so none is suppressed.
      EXPECT_EQ(stages(payloads, "extracting"), 21);
    }
  }
}

TEST(PdfMigrationTest, CancelledLongScanResolvesNull) {
  const auto pdf = read_bytes(script_pdf("long.pdf", 300));
  PdfImportJobs imports;
  PdfInspectionJobs inspections;
  // Waits for the id to be registered, so that the cancel meets a job that exists.
  std::thread canceller([&] {
    while (!inspections.registered("scan-1")) std::this_thread::yield();
    inspections.cancel("scan-1");
  });
  const auto scan = scan_pdf_text_content(imports, inspections, pdf, std::nullopt, std::string("scan-1"));
  // Joined before the assertions: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the program.
  canceller.join();
  ASSERT_TRUE(scan) << scan.error();
  EXPECT_FALSE(*scan);
  EXPECT_FALSE(inspections.registered("scan-1"));
  // A migration cancelled while the old PDF is extracted resolves null too, without "done".
  Events events;
  MigrationProgress progress(events.sink(), "Document:1-Pdf");
  std::thread migration_canceller([&] {
    while (!inspections.registered("mig-1")) std::this_thread::yield();
    inspections.cancel("mig-1");
  });
  // The empty cue list is never parsed, as the cancel is seen during extraction, which comes
  // first.
  const auto migrated = migrate_cue_positions_from_pdfs(MigrateFromPdfsRequest{pdf, pdf, std::nullopt, "[]", "mig-1"},
                                                        imports, inspections, progress);
  migration_canceller.join();
  ASSERT_TRUE(migrated) << migrated.error();
  EXPECT_FALSE(*migrated);
  for (const auto& payload : events.payloads) EXPECT_EQ(payload.find("done"), std::string::npos);
}

}  // namespace
}  // namespace wrenfold
