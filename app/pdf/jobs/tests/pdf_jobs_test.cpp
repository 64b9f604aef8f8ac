/*
 * Exercises the import table, the two job tables and the log helpers. The tables are local to each
 * test, so ids start at 0 and no jobs pass between tests. Lambdas that record or fail stand in for
 * the window's event sink, and handles sit in std::optional where a test must end one at a chosen
 * moment.
 */
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "app/pdf/jobs/pdf_import_jobs.hpp"
#include "app/pdf/jobs/pdf_job_tables.hpp"
#include "app/pdf/jobs/pdf_log.hpp"

#include <sched.h>

namespace wrenfold {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(PdfImportJobsTest, IdsSharingReplaceAndExpiry) {
  PdfImportJobs jobs;
  const std::string first = jobs.create(bytes_of("abc"));
  EXPECT_EQ(first, "pdf-import-0");
  jobs.clear(first);
  // The counter does not go back after a clear, so an old id cannot name a newer job.
  const std::string second = jobs.create(bytes_of("defg"), "Document:1-Pdf");
  EXPECT_EQ(second, "pdf-import-1");
  // A reader keeps the old bytes while the job is replaced.
  const PdfBytes held = jobs.get(second);
  jobs.replace(second, bytes_of("xy"));
  EXPECT_EQ(*held, bytes_of("defg"));
  EXPECT_EQ(*jobs.get(second), bytes_of("xy"));
  // Only the two new bytes count; the replace took off the four that the reader still holds.
  EXPECT_EQ(jobs.bytes_held(), 2u);
  EXPECT_EQ(jobs.create(bytes_of("12345678"), "welcome"), "pdf-import-2");
  // A closed window takes its jobs with it; a cleared job is not brought back by a replace.
  jobs.expire_window("Document:1-Pdf");
  EXPECT_FALSE(jobs.get(second));
  jobs.replace(second, bytes_of("z"));
  EXPECT_FALSE(jobs.get(second));
  // These are the 8 bytes of the welcome job: the expired "xy" was taken off and the refused "z"
  // was never added.
  EXPECT_EQ(jobs.bytes_held(), 8u);
  EXPECT_EQ(*jobs.consume("pdf-import-2"), bytes_of("12345678"));
  EXPECT_FALSE(jobs.consume("pdf-import-2"));
  EXPECT_EQ(jobs.bytes_held(), 0u);
}

TEST(PdfLogTest, DurationsTakeTheUnitOfTheirSizeWithTwoDecimals) {
  using std::chrono::nanoseconds;
  // The cases sit at the edges: 1'504'999 stays at 1.50 while 1'505'000 reaches 1.51, and 999'999
  // is still below a millisecond, so it carries to 1000.00 in microseconds.
  const std::pair<std::int64_t, const char*> cases[] = {
      {1'500'000, "1.50ms"},       {12'345, "12.35\u00b5s"},   {2'000'000'000, "2.00s"},
      {500, "500.00ns"},           {0, "0.00ns"},               {1'505'000, "1.51ms"},
      {1'504'999, "1.50ms"},       {999'999, "1000.00\u00b5s"}, {1'000'000, "1.00ms"},
      {61'234'567'891, "61.23s"},  {1'995'000'000, "2.00s"},    {1'000, "1.00\u00b5s"},
  };
  for (const auto& [ns, text] : cases) EXPECT_EQ(debug_duration(nanoseconds(ns)), text) << ns;
}

// The pool is sized by the processors this process may use, not by the machine's.
TEST(PdfLogTest, AvailableProcessorsFollowTheAffinity) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  // Takes a processor from the current mask, since number 0 may lie outside it.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned narrowed = available_processors();
  // Restored before the results are compared, so later tests get the full mask whatever the
  // outcome.
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(narrowed, 1u);
  EXPECT_EQ(available_processors(), static_cast<unsigned>(CPU_COUNT(&before)));
}

struct RecordedEvent {
  std::string window, name, payload;
};

TEST(PdfJobTablesTest, OptimizationJobsCancelOnlyFromTheirWindow) {
  PdfOptimizationJobs table;
  std::vector<RecordedEvent> events;
  // The return type is spelled out because a lambda cannot deduce one from {}.
  const PdfEventSink sink = [&](const std::string& w, const std::string& n, const std::string& p) -> base::Result<void, std::string> {
    events.push_back({w, n, p});
    return {};
  };
  std::optional<PdfOptimizationJob> job(table.start("Document:1-Pdf", "s.pdf", "pdf_import_modal"));
  EXPECT_EQ(job->id(), "pdf-optimization-0");
  // The optional moves from the temporary that share() returns; emptied, the temporary does not
  // end the job when it is destroyed.
  std::optional<PdfOptimizationJob> second(job->share());
  EXPECT_EQ(table.cancel("Document:1-Widgets", job->id(), sink).error(), "PDF optimization belongs to a different window");
  EXPECT_FALSE(job->cancelled());
  ASSERT_TRUE(table.cancel("Document:1-Pdf", job->id(), sink));
  EXPECT_TRUE(second->cancelled());
  // Just one event: the refused cancel returned before it reached the sink.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].window, "Document:1-Pdf");
  EXPECT_EQ(events[0].name, "PdfOptimizationProgress");
  EXPECT_EQ(events[0].payload, R"({"jobId":"pdf-optimization-0","fileName":"s.pdf","phase":"Cancelling",)"
                               R"("completedImages":0,"totalImages":0,"source":"pdf_import_modal"})");
  second.reset();  // the first handle dropped ends the job
  // job still owns the state, so its id can be read after the entry has gone.
  EXPECT_FALSE(table.running(job->id()));
  EXPECT_EQ(table.cancel("Document:1-Pdf", job->id(), sink).error(), "PDF optimization is no longer running");
  job.reset();
  const PdfEventSink failing = [](const std::string&, const std::string&, const std::string&) -> base::Result<void, std::string> {
    return base::Err(std::string("window gone"));
  };
  PdfOptimizationJob third = table.start("w", "f", std::nullopt);
  EXPECT_EQ(table.cancel("w", third.id(), failing).error(), "Could not report PDF cancellation: window gone");
  // The flag was set before the sink was tried, so the lost event does not undo the cancel.
  EXPECT_TRUE(third.cancelled());
  // A cancelled job can still report. This one was started without a source, so the payload has no
  // such key.
  report_pdf_optimization_progress(third, "Optimizing", 1, 2, sink);
  EXPECT_EQ(events.back().payload, R"({"jobId":"pdf-optimization-1","fileName":"f","phase":"Optimizing",)"
                                   R"("completedImages":1,"totalImages":2})");
}

TEST(PdfJobTablesTest, InspectionJobs) {
  PdfInspectionJobs table;
  {
    PdfInspectionJob generated = table.register_job(std::nullopt);
    EXPECT_EQ(generated.id(), "pdf-inspection-0");
    PdfInspectionJob chosen = table.register_job("uuid-1");
    table.cancel("uuid-1");
    table.cancel("unknown");
    EXPECT_TRUE(chosen.cancelled());
    EXPECT_FALSE(generated.cancelled());
  }
  EXPECT_FALSE(table.registered("uuid-1"));
  EXPECT_FALSE(table.registered("pdf-inspection-0"));
  // A second inspection under the same id stays cancellable when the first one ends.
  {
    std::optional<PdfInspectionJob> first(table.register_job("same"));
    PdfInspectionJob second = table.register_job("same");
    // The entry now holds the second handle's flag, so dropping the first leaves it in place.
    first.reset();
    table.cancel("same");
    EXPECT_TRUE(second.cancelled());
  }
  // The second handle's flag did match the entry, so its end removed it.
  EXPECT_FALSE(table.registered("same"));
  // Cancel flags are set from another thread while the work reads them.
  PdfInspectionJob job = table.register_job("t");
  std::thread canceller([&] { table.cancel("t"); });
  while (!job.cancelled()) std::this_thread::yield();
  // Joined before table goes out of scope, as the thread uses it by reference.
  canceller.join();
}

}  // namespace
}  // namespace wrenfold
