// Optimisation throughput of a scanned script (img2pdf of 4000 x 3000 RGB pages) with the image
// pool at 2 to 6 threads; arguments (threads, pages). Reports the output size.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <benchmark/benchmark.h>

#include "app/pdf/optimization/pdf_optimizer.hpp"

namespace {

using namespace wrenfold;
namespace fs = std::filesystem;

// Times optimize_pdf on a generated scan at several thread counts. scanned_script encodes noisy
// pages as JPEGs, has the img2pdf program join them and leaves the PDF in the temporary directory
// for later calls with the same page count. BM_OptimizeScan loads it before the timed loop and
// shares that one buffer among the iterations, each of which starts its own job.
std::shared_ptr<const std::vector<std::uint8_t>> scanned_script(int pages) {
  const fs::path folder = fs::temp_directory_path() / ("wf-bench-scan-" + std::to_string(pages));
  const fs::path pdf = folder / "scan.pdf";
  // An existing PDF is used as it stands, so a change to the page generator shows only after this
  // folder is removed.
  if (!fs::exists(pdf)) {
    fs::create_directories(folder);
    std::string command = "img2pdf -o " + pdf.string();
    std::mt19937 random(11);
    for (int p = 0; p < pages; ++p) {
      Image image{4000, 3000, 3, std::vector<std::uint8_t>(std::size_t{4000} * 3000 * 3)};
      // A left-to-right ramp of 0 to 199 plus noise of 0 to 55 peaks at 254, so the byte never
      // wraps; column 2000 gives 100 to 155.
      for (std::size_t k = 0; k < image.pixels.size(); ++k)
        image.pixels[k] = static_cast<std::uint8_t>((k / 3 % 4000) * 200 / 4000 + random() % 56);
      const auto jpeg = *encode_jpeg(image, 90);
      const fs::path page = folder / ("page-" + std::to_string(p) + ".jpg");
      std::ofstream(page, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
      command += " " + page.string();
    }
    if (std::system(command.c_str()) != 0) return nullptr;
  }
  std::ifstream in(pdf, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_OptimizeScan(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  const auto input = scanned_script(static_cast<int>(state.range(1)));
  if (!input) return state.SkipWithError("img2pdf failed");
  PdfOptimizationJobs jobs;
  const OptimizationContext context{[](const std::string&, const std::string&, const std::string&) -> base::Result<void, std::string> { return {}; },
                                    nullptr, threads + 2};
  std::size_t output = 0;
  for (auto _ : state) {
    const auto job = jobs.start("bench", "scan.pdf", std::nullopt);
    output = optimize_pdf(job, input, context)->size();
  }
  state.counters["input_MiB"] = static_cast<double>(input->size()) / 1048576.0;
  state.counters["output_MiB"] = static_cast<double>(output) / 1048576.0;
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.range(1) * state.iterations()), benchmark::Counter::kIsRate);
}
// Real time, because CPU time of the benchmark's own thread would leave out work done on pool
// threads.
BENCHMARK(BM_OptimizeScan)->ArgsProduct({{2, 3, 4, 5, 6}, {12}})->Args({2, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
