/*
 * Runs the scanned-PDF check and the image optimisation end to end on PDFs that the img2pdf
 * command builds from generated JPEGs, and inspects one result with qpdf and pdfimages, so these
 * tools must be on the path. The fixtures share one temporary folder, and each test picks its own
 * base name to keep files apart. A Recorder takes the place of the window events and dialogs, and
 * its lists are compared with the exact expected texts. The last test checks the sizing and
 * selection rules on plain numbers.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "app/pdf/jobs/pdf_log.hpp"
#include "app/pdf/optimization/pdf_optimization_commands.hpp"

namespace wrenfold {
namespace {

namespace fs = std::filesystem;

fs::path folder() {
  // A local static: the directory is made at the first call, shared by the tests of this process,
  // and removed with its contents when the process exits normally.
  static const struct Folder {
    Folder() {
      std::string pattern = (fs::temp_directory_path() / "wf-opt-XXXXXX").string();
      // mkdtemp writes the final name over the X's in place, hence a modifiable string.
      path = mkdtemp(pattern.data());
    }
    ~Folder() {
      // The overload with an error code is used so that a failed removal does not throw out of the
      // destructor.
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
    fs::path path;
  } f;
  return f.path;
}

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Returns only what the command prints on standard output. The exit status is dropped and a pipe
// that fails to open gives an empty string, so callers judge by the text.
std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// A scan-like page: a gradient with noise, which JPEG cannot squeeze much.
std::vector<std::uint8_t> scan_jpeg(std::uint32_t w, std::uint32_t h, std::uint32_t channels, int quality) {
  Image image{w, h, channels, std::vector<std::uint8_t>(std::size_t{w} * h * channels)};
  // The fixed seed gives the same pixels on every run, so sizes and outcomes are repeatable.
  std::mt19937 random(7);
  // k / channels % w is the column. The gradient runs from 0 to 199 and the noise adds 0 to 55, so
  // the sum is at most 254 and fits a byte; column 2000 of 4000 gives 100 plus noise.
  for (std::size_t k = 0; k < image.pixels.size(); ++k)
    image.pixels[k] = static_cast<std::uint8_t>((k / channels % w) * 200 / w + random() % 56);
  return *encode_jpeg(image, quality);
}

// A PDF made by img2pdf from JPEGs written under `name`.
fs::path img2pdf(const std::string& name, const std::vector<std::vector<std::uint8_t>>& jpegs) {
  std::string command = "img2pdf -o " + (folder() / (name + ".pdf")).string();
  // The files are passed in vector order, which becomes the page order that the pdfimages checks
  // rely on.
  for (std::size_t k = 0; k < jpegs.size(); ++k) {
    const auto path = folder() / (name + "-" + std::to_string(k) + ".jpg");
    write_file(path, jpegs[k]);
    command += " " + path.string();
  }
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void; a failure is
  // recorded and the test goes on.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return folder() / (name + ".pdf");
}

struct Recorder {
  std::vector<std::string> events;  // "window name payload"
  std::vector<std::string> dialogs;
  // The callbacks hold `this`, so the Recorder must outlive each context it hands out. Several
  // contexts from one Recorder write to the same lists.
  OptimizationContext context() {
    return OptimizationContext{
        [this](const std::string& w, const std::string& n, const std::string& p) -> base::Result<void, std::string> {
          // Progress can be reported from more than one thread, and unguarded push_back calls
          // would corrupt the vector. The tests read the list after the run has returned.
          std::lock_guard lock(mutex);
          events.push_back(w + " " + n + " " + p);
          return {};
        },
        [this](const std::string& title, const std::string& text) { dialogs.push_back(title + ": " + text); },
        4};
  }
  std::mutex mutex;
};

// Builds the whole event line, with its keys in fixed order. The window "Document:1-Pdf" and the
// file name "s.pdf" are built in, so it fits only runs started with those two values.
std::string progress(const std::string& id, const std::string& phase, int done, int total) {
  return "Document:1-Pdf PdfOptimizationProgress {\"jobId\":\"" + id + "\",\"fileName\":\"s.pdf\",\"phase\":\"" + phase +
         "\",\"completedImages\":" + std::to_string(done) + ",\"totalImages\":" + std::to_string(total) +
         ",\"source\":\"pdf_import_modal\"}";
}

// Keeps the numbers and drops the generations; the set's sorted order is what std::includes needs
// later.
std::set<std::uint32_t> object_numbers(const std::vector<std::uint8_t>& pdf) {
  std::string error;
  auto model = QpdfObjectModel::parse(std::make_shared<const std::vector<std::uint8_t>>(pdf), error);
  EXPECT_TRUE(model) << error;
  std::set<std::uint32_t> numbers;
  for (const auto& [number, generation] : model->object_ids(error)) numbers.insert(number);
  return numbers;
}

TEST(PdfOptimizationTest, ScannedScriptIsDetectedAndOptimised) {
  const auto path = img2pdf("scan", {scan_jpeg(4000, 3000, 3, 92), scan_jpeg(4000, 4000, 1, 92)});
  const auto original = read_file(path);
  PdfImportJobs imports;
  PdfInspectionJobs inspections;
  const std::string id = imports.create(original);
  EXPECT_EQ(check_pdf_import_task(imports, inspections, id, "uuid-1"), std::string(kScannedScriptNotice));
  // A uuid was passed in, yet it must not stay registered once the check has returned.
  EXPECT_FALSE(inspections.registered("uuid-1"));

  PdfOptimizationJobs jobs;
  Recorder recorder;
  ASSERT_TRUE(optimize_pdf_for_import(imports, jobs, "Document:1-Pdf", id, "s.pdf", recorder.context()));
  const std::string job = "pdf-optimization-0";
  // Five events for two images: the scan, the start at 0 of 2, one for each finished image, and
  // the end.
  ASSERT_EQ(recorder.events.size(), 5u);
  EXPECT_EQ(recorder.events[0], progress(job, "Scanning", 0, 0));
  EXPECT_EQ(recorder.events[1], progress(job, "Optimizing", 0, 2));
  // The two middle events are sorted before comparing, so the test does not depend on which
  // arrives first.
  std::vector<std::string> middle(recorder.events.begin() + 2, recorder.events.begin() + 4);
  std::sort(middle.begin(), middle.end());
  EXPECT_EQ(middle, (std::vector<std::string>{progress(job, "Optimizing", 1, 2), progress(job, "Optimizing", 2, 2)}));
  // The closing event carries 0 of 0, not 2 of 2.
  EXPECT_EQ(recorder.events[4], progress(job, "Finished", 0, 0));
  EXPECT_TRUE(recorder.dialogs.empty());
  EXPECT_FALSE(jobs.running(job));

  const auto optimised = *imports.get(id);
  EXPECT_LT(optimised.size(), original.size() / 2);
  const auto out = folder() / "scan-optimised.pdf";
  write_file(out, optimised);
  EXPECT_EQ(std::system(("qpdf --check " + out.string() + " > /dev/null").c_str()), 0);
  const std::string list = run_output("pdfimages -list " + out.string());
  // The columns are page, image index, type, width, height, colour, components, bits and encoding.
  // The 4000 x 3000 colour scan must come out as 1600 x 1200, and the square grey one below as
  // 1600 x 1600, still grey.
  EXPECT_TRUE(std::regex_search(list, std::regex(R"(\n\s+1\s+0 image\s+1600\s+1200\s+rgb\s+3\s+8\s+jpeg)"))) << list;
  EXPECT_TRUE(std::regex_search(list, std::regex(R"(\n\s+2\s+1 image\s+1600\s+1600\s+gray\s+1\s+8\s+jpeg)"))) << list;
  const auto before = object_numbers(original), after = object_numbers(optimised);
  // Each original object number must survive; the saved file may hold more, such as those of new
  // object streams.
  EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
  EXPECT_EQ(std::string(optimised.begin(), optimised.begin() + 8), "%PDF-1.5");
}

TEST(PdfOptimizationTest, SmallImagesLeaveThePdfByteIdentical) {
  // 800 x 600 is too small to be picked, so there is no "Optimizing" event. The page has no text
  // either, yet the check gives no notice.
  const auto original = read_file(img2pdf("small", {scan_jpeg(800, 600, 3, 80)}));
  PdfImportJobs imports;
  PdfInspectionJobs inspections;
  const std::string id = imports.create(original);
  EXPECT_EQ(check_pdf_import_task(imports, inspections, id, std::nullopt), std::nullopt);
  PdfOptimizationJobs jobs;
  Recorder recorder;
  ASSERT_TRUE(optimize_pdf_for_import(imports, jobs, "Document:1-Pdf", id, "s.pdf", recorder.context()));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{progress("pdf-optimization-0", "Scanning", 0, 0),
                                                       progress("pdf-optimization-0", "Finished", 0, 0)}));
  EXPECT_EQ(*imports.get(id), original);
}

TEST(PdfOptimizationTest, CorruptJpegShowsTheDialogueOnceAndKeepsTheOriginal) {
  auto broken = scan_jpeg(4000, 4000, 1, 92);
  // Damage the entropy-coded data past the headers: the header reads, decoding fails.
  for (std::size_t k = broken.size() / 2; k < broken.size() / 2 + 4000; ++k) broken[k] = 0xFF;
  // The first image is sound, so this also shows that one image that cannot be decoded discards
  // the whole result, not just that image.
  const auto original = read_file(img2pdf("corrupt", {scan_jpeg(4000, 3000, 3, 92), broken}));
  PdfImportJobs imports;
  const std::string id = imports.create(original);
  PdfOptimizationJobs jobs;
  Recorder recorder;
  // The call still succeeds: the failure reaches the user through the dialog, and the import keeps
  // its bytes.
  ASSERT_TRUE(optimize_pdf_for_import(imports, jobs, "Document:1-Pdf", id, "s.pdf", recorder.context()));
  ASSERT_EQ(recorder.dialogs.size(), 1u);
  // rfind from position 0 is a starts-with test; the decoder's own words follow the prefix and are
  // left open.
  EXPECT_EQ(recorder.dialogs[0].rfind("PDF Optimization Failed: The PDF could not be optimized: Unable to decode "
                                      "embedded PDF image: ", 0),
            0u)
      << recorder.dialogs[0];
  EXPECT_NE(recorder.dialogs[0].find("\n\nThe original PDF will be used."), std::string::npos);
  EXPECT_EQ(*imports.get(id), original);
  EXPECT_EQ(recorder.events.back(), progress("pdf-optimization-0", "Finished", 0, 0));
}

TEST(PdfOptimizationTest, UnknownJobAndCancel) {
  PdfImportJobs imports;
  PdfOptimizationJobs jobs;
  Recorder recorder;
  EXPECT_EQ(optimize_pdf_for_import(imports, jobs, "w", "pdf-import-9", "s.pdf", recorder.context()).error(),
            "PDF import job not found: pdf-import-9");
  EXPECT_TRUE(recorder.events.empty());
  // A run whose flag is set before it starts keeps the original bytes and ends "Cancelled".
  const auto original = read_file(img2pdf("cancel", {scan_jpeg(4000, 4000, 1, 60)}));
  const std::string id = imports.create(original);
  // The job is started by hand and given to optimize_pdf directly, because optimize_pdf_for_import
  // starts its own job and would leave no moment to cancel beforehand.
  const PdfOptimizationJob job = jobs.start("w", "s.pdf", std::nullopt);
  ASSERT_TRUE(jobs.cancel("w", job.id(), recorder.context().events));
  EXPECT_EQ(*optimize_pdf(job, imports.get(id), recorder.context()), original);
}

// The lines of the check and the optimisation, as "target level text", while the test runs. The
// module's logger is taken over by name too: a test before this one in the same program may have
// set up the application log, whose registered loggers would otherwise keep the lines.
struct CapturedPdfLog {
  std::ostringstream out;
  // Both earlier loggers are fetched by member initialisers, which run before the constructor body
  // replaces them.
  std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
  std::shared_ptr<spdlog::logger> previous_module = spdlog::get(std::string(wrenfold::kPdfOptimizationTarget));
  CapturedPdfLog() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    sink->set_pattern("%n %l %v");
    auto logger = std::make_shared<spdlog::logger>("app_lib", sink);
    logger->set_level(spdlog::level::info);
    spdlog::set_default_logger(logger);
    auto module = std::make_shared<spdlog::logger>(std::string(wrenfold::kPdfOptimizationTarget), sink);
    module->set_level(spdlog::level::info);
    // register_logger throws when the name is taken, so the old entry is dropped first; dropping
    // an absent name does nothing.
    spdlog::drop(std::string(wrenfold::kPdfOptimizationTarget));
    spdlog::register_logger(module);
  }
  ~CapturedPdfLog() {
    spdlog::drop(std::string(wrenfold::kPdfOptimizationTarget));
    // get returned null if the module had no logger before, and then there is nothing to put back.
    if (previous_module) spdlog::register_logger(previous_module);
    spdlog::set_default_logger(previous);
  }
};

TEST(PdfOptimizationTest, LinesCarryTheModulesTarget) {
  const auto original = read_file(img2pdf("target", {scan_jpeg(4000, 4000, 1, 60)}));
  PdfImportJobs imports;
  PdfInspectionJobs inspections;
  // Made before the first call that should log, since only lines written while it lives are
  // captured.
  CapturedPdfLog log;
  EXPECT_FALSE(check_pdf_import_task(imports, inspections, "pdf-import-7", std::nullopt));
  const std::string id = imports.create(original);
  PdfOptimizationJobs jobs;
  Recorder recorder;
  const PdfOptimizationJob job = jobs.start("w", "s.pdf", std::nullopt);
  ASSERT_TRUE(jobs.cancel("w", job.id(), recorder.context().events));
  EXPECT_EQ(*optimize_pdf(job, imports.get(id), recorder.context()), original);
  // The whole output is compared, so one further line at info level or above would fail the test.
  EXPECT_EQ(log.out.str(),
            "app_lib::pdf_optimization error [pdf-optimization] Import check failed: unknown job pdf-import-7\n"
            "app_lib::pdf_optimization info [pdf-optimization] Image scan cancelled\n");
}

TEST(PdfOptimizationTest, Rules) {
  EXPECT_EQ(optimized_image_size(4000, 3000), std::make_pair(1600u, 1200u));
  // The longer side becomes 1600 and the other follows: 3000 * 1600 / 4500 = 1066.67, rounded to
  // 1067.
  EXPECT_EQ(optimized_image_size(3000, 4500), std::make_pair(1067u, 1600u));
  EXPECT_EQ(optimized_image_size(1000, 800), std::make_pair(1000u, 800u));  // never upscaled
  // The first pair must shrink, while the second may grow a little: 4% more passes and 6% more
  // fails. An equal first pair fails however small the third number is.
  EXPECT_TRUE(worth_keeping(100, 200, 1'040'000, 1'000'000));
  EXPECT_FALSE(worth_keeping(100, 200, 1'060'000, 1'000'000));
  EXPECT_FALSE(worth_keeping(200, 200, 10, 1'000'000));
  // 16 million pixels are large at any byte count, even 0. At 9 million the byte count decides,
  // with 750,000 as the first that passes; 7.84 million is not large even with 10,000,000 bytes.
  EXPECT_TRUE(is_large_image(4000, 4000, 0));
  EXPECT_TRUE(is_large_image(3000, 3000, 750'000));
  EXPECT_FALSE(is_large_image(3000, 3000, 749'999));
  EXPECT_FALSE(is_large_image(2800, 2800, 10'000'000));
  // Two below the given number, but at least 2: 16 gives 14, while 4, 1 and 0 give 2.
  EXPECT_EQ(image_worker_count(4), 2u);
  EXPECT_EQ(image_worker_count(16), 14u);
  EXPECT_EQ(image_worker_count(1), 2u);
  EXPECT_EQ(image_worker_count(0), 2u);
  // The area average: each target pixel is the mean of its source block.
  Image source{4, 2, 1, {0, 10, 20, 30, 40, 50, 60, 71}};
  const Image half = downscale_area_average(source, 2, 1);
  EXPECT_EQ(half.pixels, (std::vector<std::uint8_t>{25, 45}));
}

}  // namespace
}  // namespace wrenfold
