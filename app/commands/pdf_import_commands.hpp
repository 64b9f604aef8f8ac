// Bodies of the import-job commands, for the command dispatcher to call.
//
//   load_pdf_import_file("/shows/Script.PDF", "welcome")  -> {"jobId":"pdf-import-0","fileName":"Script.PDF","filePath":"/shows/Script.PDF"}
//   get_pdf_import_bytes("pdf-import-0")                  -> a copy of the bytes (the job stays)
//   clear_pdf_import_job(id); take_pending_pdf_import()
//
// The selection's "fileName" is the chosen file's whole name, extension included: the import
// dialog tells a PDF from a show file by it. The stem (pdf_file_stem_or_default, "Act One" for
// "Act One.pdf") names the document an import makes: its display name until it is saved.
//
// The extension counts in any ASCII letter case, for the PDF as for the show file.
//
// A departure: the loader also checks that the bytes are a PDF that can be opened (its header,
// the end-of-file marker a cut-short file lacks, the document and its first page) and refuses
// one that is not with "Cannot use NAME as a script: REASON."; no job is made. A text file named
// .pdf, an empty file or a PDF cut short would otherwise become the show's script or a new
// document, and only the viewer would find out, with the show already changed.
//
// `pick_pdf_import_file` is the dispatcher's: it shows the open dialogue ("Pick a PDF or WFX file
// for your show's script", filters "PDF" pdf then "WFX" wfx) and calls load_pdf_import_file
// with the chosen path, or resolves null when cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/pdf/jobs/pdf_import_jobs.hpp"
#include "app/files/wfx_file/wfx_file.hpp"
#include "base/result.hpp"

namespace wrenfold {

// A PDF read whole, or the PDF held in a show file; by the extension, in any letter case.
// Read by the application's one file reader: a FIFO or device is refused without waiting, and
// a PDF above `max_pdf_bytes` (a show file above what holds such a PDF) before it is read.
base::Result<std::vector<std::uint8_t>, std::string> read_pdf_or_wfx_file(const std::string& path,
                                                                          std::size_t max_pdf_bytes = kMaxPdfFileBytes);
std::string pdf_file_name_or_default(const std::string& path);

// The PdfImportSelection as compact JSON text.
base::Result<std::string, std::string> load_pdf_import_file(PdfImportJobs& jobs, const std::string& path,
                                                            std::optional<std::string> window_label);
base::Result<std::vector<std::uint8_t>, std::string> get_pdf_import_bytes(const PdfImportJobs& jobs,
                                                                          const std::string& id);
void clear_pdf_import_job(PdfImportJobs& jobs, const std::string& id);
std::optional<std::string> take_pending_pdf_import(PendingPdfImportPath& pending);

}  // namespace wrenfold
