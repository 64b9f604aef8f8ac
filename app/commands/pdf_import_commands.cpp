// The PDF import commands' file reading and job bookkeeping. Where two descriptions differ: a
// script's extension "pdf" counts in any letter case here, as "wfx" does, not only in lower case.
// Opening a file takes "PDF" as a PDF and hands it to the import dialog, which loads it through
// here; refusing it at this step would turn away the very file the opening accepted (scanners
// and older systems name their files SCRIPT.PDF).
#include "app/commands/pdf_import_commands.hpp"

#include <filesystem>

#include "app/files/atomic_file/atomic_file.hpp"
#include "app/files/wfx_file/wfx_file.hpp"
#include "app/pdf/text/pdf_readable_check.hpp"
#include "common/json/json_writer.hpp"
#include "common/unicode/utf8.hpp"

namespace wrenfold {

namespace {

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

base::Result<std::vector<std::uint8_t>, std::string> read_pdf_or_wfx_file(const std::string& path,
                                                                          std::size_t max_pdf_bytes) {
  const std::string extension = lower_ascii(std::filesystem::path(path).extension().string());
  if (extension == ".pdf") {
    auto text = read_file_contents(path, max_pdf_bytes);
    if (!text) return base::Err("Unable to read PDF file: " + text.error());
    return std::vector<std::uint8_t>(text->begin(), text->end());
  }
  if (extension == ".wfx") {
    auto show = read_wfx_file(path, show_file_read_limit(max_pdf_bytes));
    if (!show) return base::Err("Failed to read WFX file: " + show.error().display());
    return std::vector<std::uint8_t>(show->pdf.begin(), show->pdf.end());
  }
  return base::Err(std::string("Please choose a PDF or WFX file."));
}

std::string pdf_file_name_or_default(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return name.empty() || !unicode::is_valid_utf8(name) ? "PDF" : name;
}

// The selection's texts are made before the job, so that a path of any bytes (file names on this
// system need not be UTF-8) can never leave a job behind without a selection naming it.
base::Result<std::string, std::string> load_pdf_import_file(PdfImportJobs& jobs, const std::string& path,
                                                            std::optional<std::string> window_label) {
  const std::string file_name = pdf_file_name_or_default(path);
  const std::string file_path = unicode::to_valid_utf8(path);
  auto bytes = read_pdf_or_wfx_file(path);
  if (!bytes) return base::Err(std::move(bytes).error());
  // Refused here, before the dialog can make it a show's script or a new document.
  if (auto readable = check_readable_pdf(*bytes); !readable)
    return base::Err("Cannot use " + pdf_file_name_or_default(path) + " as a script: " + readable.error() + ".");
  const std::string id = jobs.create(std::move(*bytes), std::move(window_label));
  std::string out;
  json::JsonWriter w(out);
  w.begin_object();
  w.key("jobId");
  w.string(id);
  w.key("fileName");
  w.string(file_name);
  w.key("filePath");
  w.string(file_path);
  w.end_object();
  return out;
}

base::Result<std::vector<std::uint8_t>, std::string> get_pdf_import_bytes(const PdfImportJobs& jobs,
                                                                          const std::string& id) {
  const PdfBytes bytes = jobs.get(id);
  if (!bytes) return base::Err(std::string("PDF import job not found or already consumed"));
  return *bytes;  // copied outside the table's lock
}

void clear_pdf_import_job(PdfImportJobs& jobs, const std::string& id) { jobs.clear(id); }

std::optional<std::string> take_pending_pdf_import(PendingPdfImportPath& pending) { return pending.take(); }

}  // namespace wrenfold
