// wftool pdf-optimize IN OUT: re-encodes the large images of a scanned script and writes the
// result (the input bytes unchanged when nothing was worth re-encoding); progress on stderr.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "app/pdf/optimization/pdf_optimizer.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

// Writes the bytes to a sibling file and renames that over the target once they are flushed, so a
// failed write leaves an existing file at path as it was. Returns false when opening, writing,
// flushing or renaming fails.
bool write_whole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The suffix keeps the temporary in the target's directory, out.pdf going through
  // out.pdf.partial, because a rename cannot cross file systems.
  const std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers those
    // too. The enclosing block closes the stream before the rename.
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

tools::Subcommand pdf_optimize_command{
    "pdf-optimize", "IN OUT  optimise a scanned script's images, printing progress on stderr",
    [](const std::vector<std::string>& args) -> int {
      if (args.size() != 2) {
        std::fprintf(stderr, "usage: wftool pdf-optimize IN OUT\n");
        return 2;
      }
      std::string text;
      if (!tools::read_file(args[0], text)) {
        std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
        return 1;
      }
      spdlog::set_default_logger(spdlog::stderr_color_st("pdf-optimize"));  // stdout stays clean
      auto input = std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
      bool failed = false;
      wrenfold::OptimizationContext context{
          [](const std::string&, const std::string&, const std::string& payload) -> base::Result<void, std::string> {
            std::fprintf(stderr, "%s\n", payload.c_str());
            return {};
          },
          [&](const std::string& title, const std::string& message) {
            // Only records the failure: the run goes on, the output is still written, and the exit
            // code becomes 1 at the end.
            failed = true;
            std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
          },
          std::nullopt};
      wrenfold::PdfOptimizationJobs jobs;
      const auto job = jobs.start("wftool", std::filesystem::path(args[0]).filename().string(), std::nullopt);
      const auto output = wrenfold::optimize_pdf(job, input, context);
      if (!write_whole(args[1], *output)) {
        std::fprintf(stderr, "cannot write %s\n", args[1].c_str());
        return 1;
      }
      // Compares the pointers, not the bytes: the note appears when the optimizer hands back the
      // very buffer it was given.
      std::fprintf(stderr, "%s: %zu -> %zu bytes%s\n", args[1].c_str(), input->size(), output->size(),
                   output == input ? " (unchanged)" : "");
      return failed ? 1 : 0;
    }};

}  // namespace
